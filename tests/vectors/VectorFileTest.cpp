// Vector files: what the writer writes reads back, the fields land in their records, every
// kind of malformed line is reported with its file, line and what was expected, and each
// result that differs from its expectation is named with its count and first index.
#include <gtest/gtest.h>

#include <string>

#include "vectors/Expected.h"
#include "vectors/VectorFile.h"

namespace brannoc::vectors {
namespace {

const std::string kPucch =
    "brannoc-vector 1\n"
    "channel pucch\n"
    "C_NUM_PU 2\n"
    "C_ALGORITHM_TYPE 1\n"
    "C_INTERLEAVER_BUFFER_SIZE 36864\n"
    "C_NUM_CQI_PU 1\n"
    "CCH_UCI_OP_SIZE 4\n"
    "CCH_CP 0\n"
    "CCH_ACK_OP_SIZE 0\n"
    "CCH_USER_ID 7\n"
    "CCH_TAG 0\n"
    "llr 4  # soft values\n"
    "1 -2\n"
    "\t3 -4\r\n"
    "expect.CCH_data_out 4\n"
    "0110\n";

TEST(VectorFile, FieldsLandInTheirRecords) {
  Vector v;
  ASSERT_EQ(parseVector(kPucch, "p.vec", v), "");
  EXPECT_EQ(v.channel, Channel::Control);
  EXPECT_EQ(v.generics.C_INTERLEAVER_BUFFER_SIZE, 36864u);
  EXPECT_EQ(v.control.control.CCH_UCI_OP_SIZE, 4u);
  EXPECT_EQ(v.control.control.CCH_USER_ID, 7u);
  // The values on the two lines join into one array.
  EXPECT_EQ(v.control.llr, (SoftValues{1, -2, 3, -4}));
  EXPECT_EQ(v.control.cqi, (Bits{0, 1, 1, 0}));
  // No expect.CCH_ACK_out line is given, so ack stays empty.
  EXPECT_FALSE(v.control.ack.has_value());
}

// A retransmission with HARQ inputs and every expectation reads back as written; every cut
// of it reads (a cut before the optional arrays) or is refused with a message.
TEST(VectorFile, WrittenFilesReadBackAndCutsAreRefused) {
  Vector v;
  v.generics = {4, 2, 18432, 3};
  v.shared.control.SCH_TBSIZE = 40;
  // The largest unsigned 32-bit tag must survive the round trip.
  v.shared.control.SCH_TAG = 0xFFFFFFFF;
  v.shared.maxHarqBufferSize = 3;
  v.shared.llr.assign(40, -128);
  v.shared.harq = {SoftValues{1, 2, 3}, SoftValues{-1, -2, -3},
                   SoftValues{127, 0, -2147483647 - 1}};
  v.shared.data = Bits(70, 1);
  // An empty but present cqi must stay distinct from the absent ack.
  v.shared.cqi = Bits{};
  v.shared.ri = Bits{1, 0};
  // The flags mix an absent entry with 0, 1 and the largest unsigned 32-bit value.
  v.shared.flags = {1, std::nullopt, 0, 4294967295u};
  v.shared.codeBlocks = Bits{0, 1};
  v.shared.harqOut[1] = SoftValues{5, -6};
  const std::string text = formatVector(v);
  Vector back;
  ASSERT_EQ(parseVector(text, "s.vec", back), "");
  // Formatting the parsed vector again gives the same text, so nothing was lost or reordered.
  EXPECT_EQ(formatVector(back), text);
  EXPECT_EQ(back.shared.harq[2][2], -2147483647 - 1);
  EXPECT_FALSE(back.shared.ack.has_value());
  EXPECT_EQ(back.shared.flags, v.shared.flags);
  EXPECT_EQ(back.shared.harqOut, v.shared.harqOut);
  for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
    const std::string error = parseVector(text.substr(0, cut), "s.vec", back);
    // rfind from 0 checks for a prefix: any error must start with the file name and a colon.
    EXPECT_TRUE(error.empty() || error.rfind("s.vec:", 0) == 0) << cut << ": " << error;
  }
}

TEST(VectorFile, MalformedLinesNameTheLineAndWhatWasExpected) {
  const struct {
    std::string from, to, message;
  } cases[] = {
      {"brannoc-vector 1", "brannoc-vector 2", "1: expected the first line 'brannoc-vector 1'"},
      {"channel pucch", "channel pdsch", "2: expected 'channel pusch' or 'channel pucch'"},
      {"CCH_CP 0", "CCH_CP x", "8: expected an unsigned 32-bit value after 'CCH_CP', found 'x'"},
      {"CCH_CP 0", "CCH_CP", "8: expected an unsigned 32-bit value after 'CCH_CP'"},
      {"CCH_CP 0", "CCH_CP 0 1", "8: expected the end of the line after 'CCH_CP 0', found '1'"},
      {"CCH_CP 0", "CCH_CP 4294967296",
       "8: expected an unsigned 32-bit value after 'CCH_CP', found '4294967296'"},
      {"CCH_CP 0", "SCH_CP 0", "8: expected a field name of a pucch vector, found 'SCH_CP'"},
      {"CCH_TAG 0", "CCH_CP 1", "11: 'CCH_CP' given a second time (first on line 8)"},
      {"CCH_TAG 0\n", "",
       "15: expected 'CCH_TAG' before the end of the file (a pucch vector gives every field)"},
      {"llr 4", "llr 4000000000",
       "12: expected at most 1048576 values of 'llr', found a count of 4000000000"},
      {"1 -2", "1 99999999999",
       "13: expected 3 more signed 32-bit soft values of 'llr' (4 in all), found '99999999999'"},
      {"3 -4", "3",
       "15: expected 1 more signed 32-bit soft values of 'llr' (4 in all), found "
       "'expect.CCH_data_out'"},
      {"3 -4", "3 -4 5", "14: expected no more soft values of 'llr' (4 in all), found '5'"},
      {"0110", "0120",
       "16: expected 2 more bits of 'expect.CCH_data_out' (4 in all), found '0120'"},
      {"0110", "01101",
       "16: expected no more bits of 'expect.CCH_data_out' (4 in all), found '01101'"},
      {"0110", "011",
       "16: expected 1 more values of 'expect.CCH_data_out' before the end of the file"},
  };
  for (const auto& c : cases) {
    std::string text = kPucch;
    text.replace(text.find(c.from), c.from.size(), c.to);
    Vector v;
    EXPECT_EQ(parseVector(text, "p.vec", v), "p.vec:" + c.message) << c.from << " -> " << c.to;
  }
  Vector v;
  EXPECT_EQ(parseVector("", "e.vec", v), "e.vec:1: expected the first line 'brannoc-vector 1'");
  // Only the prefix is checked, since the rest of the message is not fixed here.
  EXPECT_EQ(readVectorFile("no/such.vec", v).rfind("no/such.vec: cannot be read", 0), 0u);
}

// The results of a call as expectations match themselves; each change to a result is
// reported on its own line.
TEST(VectorFile, DifferencesNameTheOutputTheCountAndTheFirstIndex) {
  std::uint8_t data[] = {1, 0, 1, 1}, cqi[] = {0, 1, 1}, ack[] = {1}, ri[] = {0}, blocks[] = {0};
  std::int32_t sys[] = {3, -4, 5}, p0[] = {0, 0, 0}, p1[] = {-1, 1, 2};
  vexlon_ip_brannoc_SCH_outputs out{};
  out.SCH_data_out = data;
  out.SCH_CQI_out = cqi;
  out.SCH_ACK_out = ack;
  out.SCH_RI_out = ri;
  out.CW_CRC_out = blocks;
  out.sys_harq_buffer = sys;
  out.p0_harq_buffer = p0;
  out.p1_harq_buffer = p1;
  out.SCH_data_out_size = 4;
  out.SCH_CQI_out_size = 3;
  out.SCH_ACK_out_size = 1;
  out.SCH_RI_out_size = 1;
  out.CW_CRC_out_size = 1;
  out.harq_buffer_out_size = 3;
  SharedCall golden;
  // expectOutputs records these outputs as the golden expectations, so comparing against them must
  // find nothing.
  expectOutputs(out, golden);
  EXPECT_TRUE(differences(golden, out).empty());
  const struct {
    void (*change)(SharedCall&);
    std::string line;
  } cases[] = {
      {[](SharedCall& c) { (*c.data)[1] = 1, (*c.data)[3] = 0; },
       "SCH_data_out: 2 of 4 bits differ, first at index 1"},
      {[](SharedCall& c) { c.cqi->push_back(0); }, "SCH_CQI_out: 3 bits written, 4 expected"},
      {[](SharedCall& c) { c.flags[0] = 1; }, "SCH_TB_crc_error: 0, expected 1"},
      {[](SharedCall& c) { c.flags[3] = 1; }, "SCH_RI_parity_error: 0, expected 1"},
      {[](SharedCall& c) { (*c.codeBlocks)[0] = 1; },
       "CW_CRC_out: 1 of 1 bits differ, first at index 0"},
      {[](SharedCall& c) { (*c.harqOut[2])[2] = 7; },
       "p1_harq_buffer: 1 of 3 values differ, first at index 2"},
  };
  for (const auto& c : cases) {
    // Each case changes one copy of golden and expects exactly one report line: in the first, the
    // expected data becomes {1, 1, 1, 0} against {1, 0, 1, 1}, so indices 1 and 3 differ.
    SharedCall call = golden;
    c.change(call);
    EXPECT_EQ(differences(call, out), std::vector<std::string>{c.line}) << c.line;
  }
  // Payload expectations alone: a transport block expected means a passing CRC expected.
  SharedCall sent;
  sent.data = golden.data;
  // sent gives no flags, yet its expected data implies an expected CRC error of 0.
  out.SCH_TB_crc_error = 1;
  EXPECT_EQ(differences(sent, out), std::vector<std::string>{"SCH_TB_crc_error: 1, expected 0"});

  std::uint8_t pucchCqi[] = {1, 1}, pucchAck[] = {0, 1};
  // Both arrays are given as 2 entries.
  const vexlon_ip_brannoc_CCH_outputs control{pucchCqi, pucchAck, 2, 2, 2, 2, 0};
  ControlCall pucch;
  pucch.ack = Bits{1, 1};
  // The expected ack {1, 1} against the written {0, 1} differs only at index 0.
  EXPECT_EQ(differences(pucch, control),
            std::vector<std::string>{"CCH_ACK_out: 1 of 2 bits differ, first at index 0"});
  expectOutputs(control, pucch);
  EXPECT_TRUE(differences(pucch, control).empty());
}

}  // namespace
}  // namespace brannoc::vectors
