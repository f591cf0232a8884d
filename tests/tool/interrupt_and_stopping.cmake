# SIGINT ends a run after its batch: exit 130, the finished point and the partial one on the
# terminal and in the CSV and JSON. A PUCCH run and a CQI-only PUSCH run stop on their own
# error counts; --stop-bler ends a curve. The plot script: one line and exit 1 on a bad CSV.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)
execute_process(COMMAND sh -c "${EMULATOR} ${TOOL} sim --prb 1 --mcs 5 --snr -10,30 \
    --blocks 100000000 --errors 5 --batch 20 --quiet --out run & pid=$!; sleep 3; \
    kill -INT $pid; wait $pid"
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 130)
  message(FATAL_ERROR "interrupted run: exit ${rc}\n${out}${err}")
endif()
expect_in("${out}" "\n -10.00      20      20 [^\n]*\n  30.00 [^\n]* partial \\(interrupted\\)\n")
file(READ ${WORK}/run/bler.csv csv)
expect_in("${csv}" "\n[^\n]*,-10,[^\n]*,0\n[^\n]*,30,[^\n]*,1\n$")
file(READ ${WORK}/run/bler.json json)
string(JSON partial GET "${json}" curves 0 points 1 partial)
string(JSON interrupted GET "${json}" interrupted)
if(NOT partial OR NOT interrupted)
  message(FATAL_ERROR "the JSON does not mark the partial point:\n${json}")
endif()

# Channel | arguments | the CSV's counted errors of the first point (target 30, batch 10).
foreach(run "pucch|--channel;pucch;--cqi;11;--ack;2|,-8,[^,]*,[0-9]+0,3[0-9],0\\.[0-9]+,[0-9]+,"
            "pusch|--tbs;0;--prb;1;--cqi;20;--ack;2|,-8,[^,]*,[0-9]+0,[0-9]+,,,,,,,,,[^,]+,[^,]+,,,,[0-9]+,3[0-9],0\\.[0-9]+,[0-9]+,0\\.[0-9]+,,,0\n")
  string(REPLACE "|" ";" parts "${run}")
  list(POP_FRONT parts channel)
  list(POP_BACK parts counted)
  run_tool(out sim ${parts} --snr -8 --errors 30 --batch 10 --quiet --csv uci.csv)
  file(READ ${WORK}/uci.csv csv)
  expect_in("${csv}" "errors that end a point: CQI reports")
  expect_in("${csv}" "${counted}")
endforeach()

# --stop-bler: the curve ends at its first point below 0.1 (0 dB); 1 dB is not reported.
run_tool(out sim --prb 2 --mcs 6 --snr -2:1:1 --stop-bler 0.1 --errors 5 --batch 10 --quiet
         --csv stop.csv)
file(READ ${WORK}/stop.csv csv)
expect_in("${csv}" "\n[^\n]*,-1,[^\n]*\n[^\n]*,0,[^\n]*\n$")

# The plot script on a file that is not a CSV of brannoc sim.
execute_process(COMMAND ${PYTHON} ${PLOT} ${WORK}/run/bler.json ${WORK}/bad.png
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "^brannoc-plot: [^\n]*\n$")
  message(FATAL_ERROR "plot of a bad CSV: exit ${rc}\n${out}${err}")
endif()
execute_process(COMMAND ${PYTHON} ${PLOT} --help RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "brannoc-plot --help: exit ${rc}")
endif()
