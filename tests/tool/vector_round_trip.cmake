# brannoc gen, then brannoc decode, for every kind of vector: PUSCH data only, data with CQI,
# ACK and RI (through noise), retransmissions combined with the HARQ inputs, CQI only, PUCCH
# with either cyclic prefix, and one call to one file; then every kind through noise with the
# model's own outputs expected, from lists of link options (one sub-folder per combination).
# A folder that holds vectors is refused unless --force. Then corrupted files: each is
# reported with its file and line, the files after it are still decoded, and the JUnit
# report holds one case per file.
include(${CMAKE_CURRENT_LIST_DIR}/ToolTest.cmake)
run_tool(out gen --prb 6 --mcs 10 --out v/data)
run_tool(out gen --prb 10 --mcs 15 --cqi 20 --ack 2 --ri 2 --snr 14 --out v/uci)
run_tool(out gen --prb 3 --mcs 5 --blocks 2 --max-tx 3 --rv 023 --ack 1 --out v/retx)
run_tool(out gen --tbs 0 --modulation 16qam --prb 2 --cqi 30 --ri 1 --out v/cqi)
run_tool(out gen --channel pucch --cqi 11 --ack 2 --blocks 2 --out v/pucch)
run_tool(out gen --channel pucch --cp extended --cqi 8 --ack 2 --out v/pucch-ext)
run_tool(out gen --channel pucch --ack 1 --out v/ack.vec)
expect_in("${out}" "wrote 1 vector file to v/ack.vec")
file(GLOB retx ${WORK}/v/retx/*.vec)
list(LENGTH retx n)
if(NOT n EQUAL 6)
  message(FATAL_ERROR "wanted 2 blocks of 3 transmissions, found ${retx}")
endif()
file(READ ${WORK}/v/retx/b0001-t3.vec last)
expect_in("${last}" "\nSCH_RV 3\nSCH_ND 0\n.*\nsys_harq_buffer [1-9]")

run_tool(out decode v/data v/uci v/retx v/cqi v/pucch v/pucch-ext v/ack.vec --out out
         --dump dumps/ --keys 1,3)
expect_in("${out}" "PASS v/retx/b0001-t3.vec: pusch tbs [0-9]+ rv 3 \\(combined\\)")
expect_in("${out}" "13 vectors: 13 passed, 0 mismatched, 0 failed, 0 unreadable")
# Files of one name in different folders keep their own output files.
file(GLOB outputs ${WORK}/out/*.out)
list(LENGTH outputs count)
if(NOT count EQUAL 13)
  message(FATAL_ERROR "expected 13 output files, found ${count}: ${outputs}")
endif()
file(READ ${WORK}/out/v_data_b0000-t1.out result)
expect_in("${result}" "^brannoc-output 1\nstatus 0\n")
file(GLOB dumps ${WORK}/dumps/*.log)
if(NOT dumps)
  message(FATAL_ERROR "no dump files written")
endif()

# Through noise that defeats some transmissions, expecting what the model returns: PUSCH
# without and with UCI, retransmissions, CQI and RI only, PUCCH with either cyclic prefix.
set(model --snr -3 --expect model --out m)
run_tool(out gen --prb 3 --mcs 5 --blocks 2 --max-tx 3 --rv 023 --cqi 0,20 --ack 0,2 ${model}/pusch)
expect_in("${out}" "wrote 6 vector files to m/pusch/cqi-0_ack-0\n.*wrote 6 vector files to m/pusch/cqi-20_ack-2\n")
run_tool(out gen --tbs 0 --modulation 16qam --prb 2 --cqi 30 --ri 1 --blocks 3 ${model}/cqi)
run_tool(out gen --channel pucch --cp normal,extended --cqi 11 --ack 2 --blocks 3 ${model}/pucch)
file(READ ${WORK}/m/pusch/cqi-20_ack-2/b0000-t1.vec first)
expect_in("${first}" "\nexpect.SCH_TB_crc_error 1\n.*\nexpect.sys_harq_buffer [1-9]")
run_tool(out decode m)
expect_in("${out}" "33 vectors: 33 passed, 0 mismatched")

# A folder that holds vectors (here in its sub-folders) is refused, and nothing written;
# --force replaces them.
run_tool(out gen --prb 6 --mcs 10 --out m EXPECT 2)
expect_in("${out}" "--out: 'm' already holds 33 vector files: give --force")
run_tool(out gen --prb 6 --mcs 10 --out m --force)
file(GLOB_RECURSE left ${WORK}/m/*)
if(NOT left STREQUAL "${WORK}/m/b0000-t1.vec")
  message(FATAL_ERROR "wanted m/b0000-t1.vec alone, found ${left}")
endif()
# Arguments | message; each exits 2.
foreach(refused "--blocks;0;--out;refused|--blocks: '0' is not a whole number in 1..10000"
                "--seed;-1;--out;refused|--seed: '-1' is not a whole number in 0..9223372036854775807"
                "--expect;golden;--out;refused|--expect: 'golden' is not one of sent, model"
                "--snr;x;--out;refused|--snr: 'x' is not a number in -50..100"
                "--mcs;5,10;--out;two.vec|--out: a single .vec file holds one call"
                "--channel;pucch;--cqi;14;--out;refused|--cqi: '14' is not 0..13 CQI bits"
                "--out;v/ack.vec|--out: 'v/ack.vec' exists: give --force")
  string(REPLACE "|" ";" parts "${refused}")
  list(POP_BACK parts message)
  run_tool(out gen ${parts} EXPECT 2)
  expect_in("${out}" "^brannoc gen: ${message}")
endforeach()
if(EXISTS ${WORK}/refused OR EXISTS ${WORK}/two.vec)
  message(FATAL_ERROR "a refused gen wrote files")
endif()

# A bad value on line 21 (SCH_TBSIZE), a file cut inside its soft values, a wrong expectation.
file(MAKE_DIRECTORY ${WORK}/bad)
file(READ ${WORK}/v/uci/b0000-t1.vec text)
string(REGEX REPLACE "\nSCH_TBSIZE [0-9]+\n" "\nSCH_TBSIZE 12x\n" broken "${text}")
file(WRITE ${WORK}/bad/a.vec "${broken}")
string(SUBSTRING "${text}" 0 2000 cut)
file(WRITE ${WORK}/bad/b.vec "${cut}")
string(REGEX REPLACE "\nexpect.SCH_ACK_out 2\n(.)" "\nexpect.SCH_ACK_out 2\nx\\1" wrong "${text}")
string(REPLACE "\nx0" "\n1" wrong "${wrong}")
string(REPLACE "\nx1" "\n0" wrong "${wrong}")
file(WRITE ${WORK}/bad/c.vec "${wrong}")
run_tool(out decode bad v/pucch --junit reports/decode.xml EXPECT 1)
expect_in("${out}" "UNREADABLE bad/a.vec:21: expected an unsigned 32-bit value after 'SCH_TBSIZE', found '12x'")
expect_in("${out}" "UNREADABLE bad/b.vec:[0-9]+: expected [0-9]+ more values of 'tb_llr' before the end of the file")
expect_in("${out}" "MISMATCH bad/c.vec: .*differs: SCH_ACK_out: 1 of 2 bits differ, first at index 0\n")
expect_in("${out}" "5 vectors: 2 passed, 1 mismatched, 0 failed, 2 unreadable")

# The JUnit report parses as XML and holds the run's cases in the Ant JUnit layout.
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND ${PYTHON3} -c [[
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "testsuites", root.tag
(suite,) = root.findall("testsuite")
assert [suite.get(k) for k in ("tests", "failures", "errors")] == ["5", "1", "2"], suite.attrib
for k in ("name", "time", "timestamp", "hostname", "id", "package"):
    assert suite.get(k), k
assert suite.find("properties") is not None and suite.find("system-out") is not None
cases = {c.get("name"): c for c in suite.findall("testcase")}
assert sorted(cases) == ["bad/a.vec", "bad/b.vec", "bad/c.vec", "v/pucch/b0000.vec",
                         "v/pucch/b0001.vec"], sorted(cases)
assert all(c.get("classname") and float(c.get("time")) >= 0 for c in cases.values())
assert ":21: " in cases["bad/a.vec"].find("error").get("message")
assert "SCH_ACK_out" in cases["bad/c.vec"].find("failure").get("message")
assert len(cases["v/pucch/b0000.vec"]) == 0
]] ${WORK}/reports/decode.xml RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "JUnit report refused: ${err}")
endif()
