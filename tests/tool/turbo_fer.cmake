# brannoc turbo-fer: a short table whose rows do not depend on the threads, the batch size or
# the other points of the list, and the values it refuses.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)
set(run turbo-fer --K 40 --frames 200 --errors 20)
run_tool(both ${run} --snr 1,2:3:1 --threads 2)
expect_in("${both}" "\\| Eb/N0 \\(dB\\) \\| frames \\| frame errors \\| FER \\| BER \\|")
expect_in("${both}" "\\| 1\\.00 \\| [0-9]+ \\| 20 \\| .*\n\\| 2\\.00 \\| .*\n\\| 3\\.00 \\| 200 \\| [0-9]+ \\|")
run_tool(alone ${run} --snr 3 --threads 1 --batch 4)
string(REGEX MATCH "\n\\| 3\\.00 [^\n]*" row "${alone}")
expect_in("${both}" "${row}")

# Arguments | message; each exits 2.
foreach(refused "--K;1000|--K: '1000' is not a code block size of TS 36.212 Table 5.1.3-3 \\(40..512 in steps of 8, 528..1024 in steps of 16, 1056..2048 in steps of 32, 2112..6144 in steps of 64\\)"
                "--units;3|--units: '3' is not one of 1, 2, 4, 8"
                "--frames;-1|--frames: '-1' is not a whole number in 1..100000000"
                "--snr;1,x|--snr"
                "--from;1|The following arguments? w[a-z]+ not expected:.*--from")
  string(REPLACE "|" ";" parts "${refused}")
  list(POP_BACK parts message)
  run_tool(out turbo-fer ${parts} EXPECT 2)
  expect_in("${out}" "^brannoc turbo-fer: ${message}")
endforeach()
