#!/usr/bin/env python3
"""The PUSCH performance requirements of TS 36.104 Table 8.2.1.1-1 for 1.4 MHz (1 Tx, 2 Rx,
normal CP, at most 4 transmissions with rv 0, 2, 3, 1), simulated with `brannoc sim` at full
block counts with estimated and with perfect channels. For each requirement it prints the
SNR at which the throughput (a fraction of the reference channel's maximum, its payload per
1 ms subframe) crosses the required fraction, by linear interpolation between points, and the
margin to the requirement's SNR; and the cost of estimating the channel at that fraction. It
draws the throughput of FRC A3-2 in EPA5 against SNR with the requirement points marked.

    scripts/fading-requirements.py build/release/tools/brannoc/brannoc --out results/fading

16QAM and 64QAM take --llr-scale 0.5: with scale 1 their LLRs saturate the 8:5 soft values
(|LLR| >= 4) at these SNRs.
"""
import argparse
import csv
import subprocess
import sys
from pathlib import Path

# (model, FRC, payload bits, llr scale, SNR sweep, [(fraction, required SNR dB)])
GROUPS = [
    ("epa5", "a3-2", 600, "1", "-7:2:0.5", [(0.30, -4.1), (0.70, 0.1)]),
    ("epa5", "a4-3", 2600, "0.5", "6:12:0.5", [(0.70, 10.6)]),
    ("epa5", "a5-2", 4392, "0.5", "13:20:0.5", [(0.70, 17.7)]),
    ("eva5", "a3-1", 104, "1", "-7:3:0.5", [(0.30, -2.7), (0.70, 1.8)]),
]


def run(tool, out, group, blocks, threads, seed):
    model, frc, _, scale, snr, _ = group
    csv_path = out / f"{model}-{frc}.csv"
    subprocess.run([tool, "sim", "--channel-model", model, "--rx-antennas", "2", "--frc", frc,
                    "--csi", "estimated,perfect", "--llr-scale", scale, "--snr", snr,
                    "--blocks", str(blocks), "--errors", "0", "--threads", str(threads),
                    "--seed", str(seed), "--quiet", "--csv", str(csv_path)], check=True,
                   stdout=subprocess.DEVNULL)
    curves = {}
    with open(csv_path, newline="") as f:
        for row in csv.DictReader(line for line in f if not line.startswith("#")):
            csi = "perfect" if "perfect" in row["curve"] else "estimated"
            curves.setdefault(csi, []).append((float(row["snr_db"]),
                                               float(row["throughput_mbps"]) * 1000.0))
    return curves


def crossing(points, payload, fraction):
    """The lowest SNR at which the throughput reaches fraction of the payload, interpolated."""
    goal = fraction * payload
    for (s0, t0), (s1, t1) in zip(points, points[1:]):
        if t0 < goal <= t1:
            return s0 + (goal - t0) / (t1 - t0) * (s1 - s0)
    # Reached at the first point already: the crossing lies below the sweep (printed "<").
    return points[0][0] - 1e-9 if points and points[0][1] >= goal else float("nan")


def plot(curves, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    fig, ax = plt.subplots(figsize=(8, 5), dpi=125)
    for csi, style in (("estimated", "o-"), ("perfect", "s--")):
        snr = [s for s, _ in curves[csi]]
        ax.plot(snr, [100 * t / 600 for _, t in curves[csi]], style, label=f"{csi} channel")
    for fraction, required in GROUPS[0][5]:
        ax.plot([required], [100 * fraction], "r*", markersize=14)
        ax.annotate(f"3GPP: {100 * fraction:.0f}% at {required} dB", (required, 100 * fraction),
                    textcoords="offset points", xytext=(8, -14), color="r")
    ax.set_xlabel("SNR per receive antenna (dB)")
    ax.set_ylabel("throughput (% of 600 bit per subframe)")
    ax.set_title("FRC A3-2, EPA 5 Hz, 1.4 MHz, 2 Rx, HARQ rv 0,2,3,1 (TS 36.104 8.2.1)")
    ax.grid(True, alpha=0.4)
    ax.legend(loc="lower right")
    fig.tight_layout()
    fig.savefig(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("tool", help="the brannoc program")
    parser.add_argument("--out", default="results/fading", help="folder of the CSVs and plot")
    parser.add_argument("--blocks", type=int, default=5000, help="blocks per point")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    print("model FRC   required         SNR reached  margin dB  perfect CSI  CSI cost dB")
    for group in GROUPS:
        curves = run(args.tool, out, group, args.blocks, args.threads, args.seed)
        if group[1] == "a3-2":
            plot(curves, out / "throughput-a3-2-epa5.png")
        for fraction, required in group[5]:
            estimated = crossing(curves["estimated"], group[2], fraction)
            perfect = crossing(curves["perfect"], group[2], fraction)
            first = curves["estimated"][0][0]
            below = ["<" if value < first else " " for value in (estimated, perfect)]
            print(f"{group[0]:5} {group[1]:5} {100 * fraction:.0f}% at {required:5.1f} dB"
                  f"  {below[0]}{estimated:7.2f} dB  {'>' if below[0] == '<' else ' '}"
                  f"{required - estimated:6.2f}  {below[1]}{perfect:8.2f} dB"
                  f"   {estimated - perfect:6.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
