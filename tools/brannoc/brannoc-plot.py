#!/usr/bin/env python3
"""Draws the CSV of `brannoc sim` as a PNG (1000 px wide): the error rate that ends a point
(BLER after the first transmission, or the CQI / HARQ-ACK error rate of a PUCCH or UCI-only
run) on a log scale with its 95% interval, the throughput, and the UCI error rates when UCI is
sent, one line per curve, against SNR. A point without errors is drawn as an upper bound: an
open marker at the top of its 95% interval with a downward arrow. Points cut short by an
interrupt are marked "partial". The title gives the fixed configuration.
"""
import argparse
import csv
import math
import sys
from collections import OrderedDict


def read(path):
    """(comment lines, curves): each curve a dict of column -> list of floats (nan if empty)."""
    comments, lines = [], []
    with open(path, newline="") as f:
        for line in f:
            (comments if line.startswith("#") else lines).append(line)
    rows = list(csv.DictReader(lines))
    if not rows or "curve" not in rows[0] or "snr_db" not in rows[0]:
        raise ValueError("no rows with the columns curve and snr_db")
    curves = OrderedDict()
    for row in rows:
        curve = curves.setdefault(row["curve"], {})
        for name, text in row.items():
            if name != "curve":
                curve.setdefault(name, []).append(float(text) if text not in ("", None) else math.nan)
    return comments, curves


def has(curve, name):
    return name in curve and any(not math.isnan(v) for v in curve[name])


def rate_panel(axis, curves, column, color_of, label_suffix="", linestyle="-"):
    """Draws one error rate per curve, with error bars from ci95 where they belong to it."""
    for label, c in curves.items():
        if not has(c, column):
            continue
        color = color_of[label]
        trials = "blocks" if column == "bler_1" else "uci_transmissions"
        counts = c.get(trials) or c.get("reports")
        bars = column == counted_column(c)
        xs, ys, lows, highs, bounds, shown = [], [], [], [], [], {}
        for i, (s, r) in enumerate(zip(c["snr_db"], c[column])):
            if math.isnan(r):
                continue
            if r > 0:
                xs.append(s)
                ys.append(r)
                lows.append(r - c["ci95_low"][i] if bars else 0)
                highs.append(c["ci95_high"][i] - r if bars else 0)
                shown[i] = r
            elif bars or counts[i] > 0:
                # No errors: the top of the 95% interval (1/N without one) as an upper bound.
                bounds.append((s, c["ci95_high"][i] if bars else 1.0 / counts[i]))
                shown[i] = bounds[-1][1]
        axis.errorbar(xs, ys, yerr=[lows, highs] if bars else None, fmt="o", ls=linestyle,
                      color=color, capsize=3, ms=5, label=label + label_suffix)
        for s, b in bounds:
            axis.plot([s], [b], "o", mfc="white", color=color, ms=8)
            axis.plot([s], [b / 4], alpha=0)  # room for the arrow
            axis.annotate("", xy=(s, b / 3.5), xytext=(s, b / 1.25),
                          arrowprops={"arrowstyle": "-|>", "color": color, "lw": 1.5})
        for i, p in enumerate(c.get("partial", [])):
            if p == 1 and i in shown:
                axis.annotate("partial", (c["snr_db"][i], shown[i]), fontsize=9,
                              xytext=(6, 6), textcoords="offset points", color=color)
    axis.set_yscale("log")
    axis.grid(True, which="both", alpha=0.4)


def counted_column(curve):
    if has(curve, "bler_1"):
        return "bler_1"
    return "cqi_error_rate" if has(curve, "cqi_error_rate") else "ack_error_rate"


def title_of(comments):
    for line in comments:
        if line.startswith("# fixed:"):
            text = line[len("# fixed:"):].strip()
            words, lines = text.split(), [""]
            for w in words:
                if len(lines[-1]) + len(w) > 110:
                    lines.append("")
                lines[-1] += (" " if lines[-1] else "") + w
            return "\n".join(lines)
    return "brannoc sim"


def draw(comments, curves, png):
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    data = any(has(c, "bler_1") for c in curves.values())
    uci = [n for n in ("cqi_error_rate", "ack_error_rate", "ri_error_rate")
           if any(has(c, n) for c in curves.values())]
    panels = ["counted"] + (["throughput"] if data else []) + (["uci"] if data and uci else [])
    fig, axes = plt.subplots(len(panels), 1, sharex=True, squeeze=False,
                             figsize=(10, 7 if len(panels) < 3 else 9.5))
    axes = [a[0] for a in axes]
    colors = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    color_of = {label: colors[i % len(colors)] for i, label in enumerate(curves)}
    top = axes[0]
    if data:
        rate_panel(top, curves, "bler_1", color_of)
        top.set_ylabel("BLER, first transmission")
    else:
        for n, style in zip(uci, ("-", "--")):
            rate_panel(top, curves, n, color_of, " " + n.split("_")[0].upper(), style)
        top.set_ylabel("UCI error rate")
    top.legend(fontsize="small")
    if "throughput" in panels:
        axis = axes[panels.index("throughput")]
        for label, c in curves.items():
            axis.plot(c["snr_db"], c["throughput_mbps"], "o-", color=color_of[label], label=label)
        axis.set_ylabel("throughput, Mbit/s")
        axis.grid(True, alpha=0.4)
    if "uci" in panels:
        axis = axes[panels.index("uci")]
        for n, style in zip(uci, ("-", "--", ":")):
            rate_panel(axis, curves, n, color_of, " " + n.split("_")[0].upper(), style)
        axis.set_ylabel("UCI error rate")
        axis.legend(fontsize="small")
    axes[-1].set_xlabel("SNR (Es/N0), dB")
    fig.suptitle(title_of(comments), fontsize=10)
    fig.tight_layout()
    fig.savefig(png, dpi=100)


def main(argv):
    parser = argparse.ArgumentParser(prog="brannoc-plot", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("csv", help="a CSV file written by brannoc sim")
    parser.add_argument("png", help="the PNG file to draw")
    args = parser.parse_args(argv[1:])
    try:
        comments, curves = read(args.csv)
    except (OSError, UnicodeDecodeError, ValueError, KeyError, csv.Error) as e:
        sys.stderr.write(f"brannoc-plot: {args.csv}: not a CSV of brannoc sim ({e})\n")
        return 1
    try:
        draw(comments, curves, args.png)
    except (OSError, ValueError, KeyError, ImportError) as e:
        sys.stderr.write(f"brannoc-plot: {args.png}: the plot could not be drawn ({e})\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
