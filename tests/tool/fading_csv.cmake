# The awgn default's CSV is the one the symbol-level path always gave (kept in
# awgn_default.csv, the command line left out), and a fading model's counts are the same on
# one thread, on two and (with MPI) on two processes. A build without FFTW refuses the fading
# models in one line, and that part is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)

run_tool(out sim --snr 1:3:1 --blocks 100 --threads 2 --seed 3 --quiet --csv awgn.csv)
file(READ ${WORK}/awgn.csv text)
string(FIND "${text}" "\n" end)
math(EXPR end "${end} + 1")
string(SUBSTRING "${text}" ${end} -1 text)
file(READ ${CMAKE_CURRENT_LIST_DIR}/awgn_default.csv expected)
if(NOT text STREQUAL expected)
  message(FATAL_ERROR "the awgn default's CSV changed:\n${text}\nwas:\n${expected}")
endif()

set(sweep sim --channel-model epa5,etu70 --rx-antennas 2 --frc a3-2 --snr -2,1 --seed 9
    --blocks 40 --errors 10 --batch 8 --quiet)
execute_process(COMMAND ${EMULATOR} ${TOOL} ${sweep} --threads 1 --csv one.csv
  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  expect_in("${out}${err}" "the fading channel models are not in this build")
  return()
endif()
run_tool(two ${sweep} --threads 2 --csv two.csv)
foreach(file one two)
  file(STRINGS ${WORK}/${file}.csv lines)
  list(POP_FRONT lines)
  set(${file} "${lines}")
endforeach()
if(NOT one STREQUAL two)
  message(FATAL_ERROR "1 thread:\n${one}\n2 threads:\n${two}")
endif()
expect_in("${one}" "# fixed: channel=pusch cp=normal .*rx-antennas=2 csi=estimated frc=a3-2 llr-scale=1")
if(MPIEXEC)
  execute_process(COMMAND ${MPIEXEC} --allow-run-as-root --oversubscribe -np 2 ${TOOL} ${sweep}
                          --threads 1 --csv mpi.csv
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(STRINGS ${WORK}/mpi.csv lines)
  list(POP_FRONT lines)
  if(NOT rc EQUAL 0 OR NOT one STREQUAL lines)
    message(FATAL_ERROR "2 processes (exit ${rc}):\n${lines}\n${out}${err}")
  endif()
endif()
