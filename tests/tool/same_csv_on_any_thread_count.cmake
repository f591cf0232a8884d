# One seed gives the same counts for a point on one thread, on two, (with MPI) on two processes
# of one thread each, and alone or after other points: with an error target that stops points
# in the middle of the sweep and retransmissions that combine. The first line (the command
# line) differs.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)
set(link --prb 2 --max-tx 3 --iterations 4 --cqi 12 --ack 2 --ri 1 --seed 5 --quiet
    --blocks 60 --errors 10 --batch 8)
# --stop-bler ends the MCS 6 curve at 2 dB: its 4 dB point runs in part and is dropped.
set(sweep sim ${link} --mcs 6,12 --snr -2:4:2 --stop-bler 0.3)

function(read_counts file out)
  file(READ ${WORK}/${file} text)
  string(FIND "${text}" "\n" end)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${text}" ${end} -1 text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_tool(one ${sweep} --threads 1 --csv one.csv)
run_tool(two ${sweep} --threads 2 --csv two.csv)
read_counts(one.csv a)
read_counts(two.csv b)
if(NOT a STREQUAL b)
  message(FATAL_ERROR "1 thread:\n${a}\n2 threads:\n${b}")
endif()
# The sweep spans decoded and failed blocks: neither all zero nor all one.
expect_in("${a}" ",0\\.[0-9]+,")

# The 2 dB point of MCS 12 alone, and after a point the sweep does not have.
string(REGEX MATCH "\nmcs=12,2,([^\n]*)" row "${a}")
set(row "${CMAKE_MATCH_1}")
foreach(snr 2 5,2)
  run_tool(alone sim ${link} --mcs 12 --snr ${snr} --threads 2 --csv alone.csv)
  read_counts(alone.csv c)
  if(NOT c MATCHES "\n[^,\n]*,2,${row}\n")
    message(FATAL_ERROR "--snr ${snr} differs from the sweep's ${row}:\n${c}")
  endif()
endforeach()

if(MPIEXEC)
  # Open MPI runs as root and on more ranks than cores only when told so.
  set(mpirun ${MPIEXEC} --allow-run-as-root --oversubscribe -np 2)
  execute_process(COMMAND ${mpirun} ${TOOL} ${sweep} --threads 1 --csv mpi.csv
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  read_counts(mpi.csv c)
  if(NOT rc EQUAL 0 OR NOT a STREQUAL c)
    message(FATAL_ERROR "2 processes (exit ${rc}):\n${c}\n${out}${err}")
  endif()
  # Ranks started with different options stop at once, rank 0 saying so.
  execute_process(COMMAND ${MPIEXEC} --allow-run-as-root --oversubscribe -np 1 ${TOOL} ${sweep}
                          --blocks 1 : -np 1 ${TOOL} ${sweep}
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 60)
  if(rc EQUAL 0)
    message(FATAL_ERROR "ranks of different options ran:\n${out}${err}")
  endif()
  expect_in("${out}${err}" "brannoc: rank 1: started with other options than rank 0")
endif()
