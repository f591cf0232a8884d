# --version, --help of the tool and of every subcommand, the curves that lists of values make,
# and option values that are refused in one line naming option, value and what is accepted.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)
run_tool(out --version)
expect_in("${out}" "^brannoc [0-9]+\\.[0-9]+\\.[0-9]+")
run_tool(out --help)
expect_in("${out}" "sim.*gen.*decode.*turbo-fer")
foreach(command sim gen decode turbo-fer)
  run_tool(out ${command} --help)
  expect_in("${out}" "Usage: .*${command}")
endforeach()

# Two MCS on 6 PRBs (TBS 1032 QPSK, 1032 16QAM), two SNR points from a range.
run_tool(out sim --mcs 10,11 --snr 1:1.5:0.5 --blocks 1 --quiet --csv lists.csv)
file(READ ${WORK}/lists.csv csv)
expect_in("${csv}" "\nmcs=10,1,[^\n]*\nmcs=10,1.5,[^\n]*\nmcs=11,1,[^\n]*\nmcs=11,1.5,")
# Names of values in any case; a single curve's label names its modulation and size.
run_tool(out sim --tbs 500 --modulation 64QAM --snr 1 --blocks 1 --quiet)
expect_in("${out}" "pusch prb=6 64qam tbs=500")
# A descending range runs downwards; a value listed twice runs once, with a note.
run_tool(out sim --snr 3:2:-0.5,2.5 --blocks 1 --quiet --csv down.csv)
file(READ ${WORK}/down.csv csv)
expect_in("${csv}" "\n[^\n]*,3,[^\n]*\n[^\n]*,2.5,[^\n]*\n[^\n]*,2,[^\n]*\n?$")
expect_in("${out}" "--snr: 2.5 dB is listed more than once; it runs once")
# A code rate above 0.93 runs, with a warning naming the rate.
run_tool(out sim --tbs 5000 --prb 1 --modulation qpsk --snr 10 --blocks 1 --quiet)
expect_in("${out}" "code rate of about 17\\.")

# Arguments | message; every one exits 2 and writes nothing.
foreach(refused "--blocks;-5|--blocks: '-5' is not a whole number in 1\\.\\.1000000000000$"
                "--blocks;0|--blocks: '0' is not a whole number"
                "--errors;-1|--errors: '-1' is not a whole number in 0\\.\\."
                "--seed;-1|--seed: '-1' is not a whole number in 0\\.\\.9223372036854775807"
                "--seed;9223372036854775808|--seed: '9223372036854775808' is not"
                "--threads;0|--threads: '0' is not a whole number in 1\\.\\.256"
                "--batch;1e3|--batch: '1e3' is not a whole number"
                "--tbs;500;--modulation;16-QAM|--modulation: '16-QAM' is not one of qpsk, 16qam, 64qam"
                "--modulation;16qam|--modulation: '16qam' is taken with --tbs only"
                "--mcs;29|--mcs: '29' is not a whole number in 0\\.\\.28"
                "--mcs;10,x|--mcs: 'x' is not a whole number in 0\\.\\.28"
                "--tbs;100;--mcs;3|--mcs: '3' is not taken with --tbs"
                "--snr;1,2,x|--snr: 'x' is not a value in dB or a range FROM:TO:STEP"
                "--snr;3:1:1|--snr: '3:1:1' is not a value in dB or a range"
                "--snr;0:1:0|--snr: '0:1:0' is not"
                "--llr-scale;0|--llr-scale: '0' is not a number > 0 and <= 1000$"
                "--stop-bler;1.5|--stop-bler: '1.5' is not a number > 0 and <= 1$"
                "--prb;7|--prb: '7' is not a PUSCH allocation: 2\\^a\\*3\\^b\\*5\\^c PRBs"
                "--prb;0|--prb: '0' is not a whole number in 1\\.\\.110"
                "--rv;0241|--rv: '0241' is not 1 to 16 redundancy versions 0\\.\\.3"
                "--pu;3|--pu: '3' is not one of 1, 2, 4, 8"
                "--tbs;0|--tbs: '0' is not taken without UCI"
                "--tbs;0;--cqi;20;--ack;2|--ack: '2' gives 440 coded ACK soft values on 6 PRBs of Qm 2. the decoder core takes at most 255$"
                "--tbs;1000;--modulation;64qam;--prb;100|--tbs: '1000' gives 86400 soft values in a code block"
                "--channel;pucch;--mcs;15|--mcs: '15' does not apply to --channel pucch \\(it takes --channel, --cp"
                "--channel;pucch;--cqi;20|--cqi: '20' is not 0\\.\\.13 CQI bits"
                "--channel;pusch5|--channel: 'pusch5' is not one of pusch, pucch"
                "--csv;lists.csv/x.csv|--csv: 'lists.csv/x.csv' cannot be written"
                "--bogus|The following argument was not expected: --bogus"
                "--frc;a3-2;--prb;6|--prb: '6' is not taken with --frc"
                "--frc;a9-9|--frc: 'a9-9' is not one of a3-1, a3-2, a4-3, a5-2$"
                "--channel-model;epa5;--bandwidth;1.4;--prb;15|--bandwidth: '1\\.4' is too small for 15 PRBs"
                "--channel-model;eva70;--prb;108|--prb: '108' is more than a carrier holds"
                "--csi;perfect|--csi: 'perfect' applies to a fading --channel-model only"
                "--rx-antennas;3;--channel-model;epa5|--rx-antennas: '3' is not one of 1, 2, 4$"
                "--channel;pucch;--cqi;4;--channel-model;epa5|--channel-model: 'epa5' does not apply to --channel pucch")
  string(REPLACE "|" ";" parts "${refused}")
  list(POP_BACK parts message)
  run_tool(out sim ${parts} --quiet --out refused EXPECT 2)
  string(STRIP "${out}" out)
  expect_in("${out}" "^(brannoc sim: )?([^:]+: )?${message}")  # a curve's label may lead
  if(out MATCHES "\n" OR EXISTS ${WORK}/refused)
    message(FATAL_ERROR "${parts}: more than one line, or files written:\n${out}")
  endif()
endforeach()
