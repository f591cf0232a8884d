// Tests of the debug-dump descriptor, value formatters, record writers, dump-file opener and
// the registry's switch that tells the decoders whether any dump is on.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DecoderTestSupport.h"
#include "DumpRegistry.h"
#include "KFileIO.h"

namespace brannoc {
namespace {

using test::fileText;
using test::stderrOf;

// Builds the long runs of one digit in the expected texts, so repeat('0', 29) + "101" is the
// 32-digit binary text of 5.
std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Each width setter is tried once just past the top of its range, where it must print one refusal
// line and keep the default width, and once inside it, where it must print nothing and store the
// value.
TEST(DumpDescriptor, WidthSettersRefuseOutsideTheirRangeAndKeepTheOldWidth) {
  // Builds the exact stderr line of a refusal; old is the width the getter gave before the call,
  // so the line also proves the old width was reported.
  const auto refusal = [](std::uint32_t width, std::uint32_t old, const char* range) {
    return "Invalid Witdh: " + std::to_string(width) + ". Value " + std::to_string(old) +
           " is unchanged. Width must be in " + range + "\n";
  };
  // Setter and getter are pointers to members, so one loop covers the decimal, binary and
  // hexadecimal widths alike.
  struct Case {
    bool (DumpDescriptor::*set)(std::uint32_t);
    std::uint32_t (DumpDescriptor::*get)() const;
    std::uint32_t value;
    std::string line;  // empty when accepted
  };
  // The ranges differ: decimal takes 32 but not 33, binary 39 but not 40, and hexadecimal is
  // half-open, so 15 is refused while 1 is taken.
  const Case cases[] = {
      {&DumpDescriptor::setDecWidth, &DumpDescriptor::getDecWidth, 33, refusal(33, 20, "[1,32]")},
      {&DumpDescriptor::setDecWidth, &DumpDescriptor::getDecWidth, 32, ""},
      {&DumpDescriptor::setBinWidth, &DumpDescriptor::getBinWidth, 40, refusal(40, 16, "[1,39]")},
      {&DumpDescriptor::setBinWidth, &DumpDescriptor::getBinWidth, 39, ""},
      {&DumpDescriptor::setHexWidth, &DumpDescriptor::getHexWidth, 15, refusal(15, 8, "[1,15)")},
      {&DumpDescriptor::setHexWidth, &DumpDescriptor::getHexWidth, 1, ""},
  };
  for (const Case& c : cases) {
    DumpDescriptor descriptor;  // the decoders' descriptor: widths 20, 16, 8
    // Read before the call, so the last check can tell a kept width from a changed one.
    const std::uint32_t old = (descriptor.*c.get)();
    bool accepted = false;
    EXPECT_EQ(stderrOf([&] { accepted = (descriptor.*c.set)(c.value); }), c.line) << c.value;
    EXPECT_EQ(accepted, c.line.empty()) << c.value;
    EXPECT_EQ((descriptor.*c.get)(), accepted ? c.value : old) << c.value;
  }
  // Refused in the constructor, the widths keep their first values 32, 32 and 12.
  EXPECT_EQ(stderrOf([] { DumpDescriptor(nullptr, DumpFormat::Decimal, 0, 4, 0, 40, 15); }),
            refusal(0, 32, "[1,32]") + refusal(40, 32, "[1,39]") + refusal(15, 12, "[1,15)"));
}

// Binary text is the low width bits of the two's complement; hexadecimal text is padded,
// lowercase, and negatives use their type's width; bit types print 0 or 1.
TEST(KFileIOFormat, BinaryAndHexText) {
  // Bit types (bool and uint8) print their truth, not their value, so uint8 6 in four digits is
  // "0001" and uint8 200 in hex is "0x01". A negative hex value ignores the width and fills its
  // type: int -1 with width 4 gives eight f's, int64 -2 sixteen digits. Width 0 gives empty text.
  const std::pair<std::string, std::string> cases[] = {
      {toBinary(-5, 16), "1111111111111011"},
      {toBinary(std::uint64_t{5}, 32), repeat('0', 29) + "101"},
      {toBinary(0xffffffffu, 40), repeat('0', 8) + repeat('1', 32)},
      {toBinary(-3LL, 3), "101"},
      {toBinary(std::uint8_t{6}, 4), "0001"},
      {toBinary(true, 3), "001"},
      {toBinary(7, 0), ""},
      {toHex(0x2200u, 8), "0x00002200"},
      {toHex(-1, 4), "0xffffffff"},
      {toHex(static_cast<short>(-1), 8), "0x0000ffff"},
      {toHex(std::int64_t{-2}, 1), "0xfffffffffffffffe"},
      {toHex(std::uint8_t{200}, 2), "0x01"},
  };
  // Indexed so a failing comparison names its case.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  }
}

// A binary width above 40 is cut to 40 and a hex width above 15 to 15, each with a warning. A
// double in binary, or an unsigned short in hex, gives as many x's as the width asks for, after
// "0x" for hex.
TEST(KFileIOFormat, OversizedWidthsAreCutAndUnsupportedTypesGiveCrosses) {
  struct Case {
    // Held as a function so each formatter runs inside stderrOf and its warning can be checked
    // apart from its text.
    std::function<std::string()> format;
    std::string line, text;
  };
  const Case cases[] = {
      {[] { return toBinary(1, 41); },
       "File: KFileIO(177)  Passing width larger than 40. Setting to 40\n", repeat('0', 39) + "1"},
      {[] { return toHex(1, 16); },
       "File: KFileIO(121)  Passing width larger than 15. Setting to 15\n",
       "0x" + repeat('0', 14) + "1"},
      {[] { return toBinary(1.5, 4); }, "Invalid type. Can't print : 1.5 as bin. \n", "xxxx"},
      {[] { return toHex(static_cast<unsigned short>(9), 3); },
       "Invalid type. Can't print : 9 as hex. \n", "0xxxx"},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(stderrOf([&] { text = c.format(); }), c.line);
    EXPECT_EQ(text, c.text);
  }
}

TEST(KFileIOWriteVector, NothingIsWrittenWithoutAnOpenGoodStream) {
  // Good yet never opened, so a refusal here cannot come from the stream's error state alone.
  std::ofstream unopened;
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  for (std::ostream* file :
       {static_cast<std::ostream*>(nullptr), static_cast<std::ostream*>(&unopened),
        static_cast<std::ostream*>(&broken)}) {
    DumpDescriptor descriptor;
    descriptor.setFile(file);
    descriptor.setMode(DumpFormat::Binary);
    // Each writer, for every element type and both array counts, must return false on a null,
    // unopened or bad stream.
    EXPECT_FALSE(writeVector(descriptor, std::vector<std::uint8_t>{1}, "C"));
    EXPECT_FALSE(writeVector(descriptor, std::vector<std::int32_t>{1}, "C"));
    EXPECT_FALSE(writeVector(descriptor, std::vector<std::uint64_t>{1}, "C"));
    EXPECT_FALSE(writeArrays(descriptor, {1}, {2}, {3}, "C"));
    EXPECT_FALSE(writeArrays(descriptor, {1}, {2}, {3}, {4}, {5}, {6}, "C"));
  }
  // The refused writes left the unopened stream's state untouched.
  EXPECT_TRUE(unopened.good());
  EXPECT_EQ(broken.str(), "");
}

// Each writer in the formats it offers. Vector records: soft values 5 and -5 (widths dec 4,
// bin 8, hex 4; address 0x10 step 8; mode 7 prints no lines), bits in one or (mode 1) two
// digits with comment lines framed in brackets, register words whose address restarts every
// record. Array records: side by side, a short array shows zero bits and an X, mode 1 prints
// no lines.
TEST(KFileIOWrite, RecordsInEveryFormat) {
  using Write = std::function<bool(DumpDescriptor&)>;
  // An empty comment writes no bracketed line, so the record starts at its length header.
  const Write soft = [](DumpDescriptor& d) {
    return writeVector(d, std::vector<std::int32_t>{5, -5}, "");
  };
  // The comment's lines, the empty one included, each come out in brackets. Value 3 prints as 3 in
  // two-digit mode but as 1 in binary, being a bit.
  const Write bits = [](DumpDescriptor& d) {
    return writeVector(d, std::vector<std::uint8_t>{0, 1, 3}, "OUT\n\nX\n");
  };
  // Two records at the same address: the second restarts at 0x2200, so the expected text is word
  // twice.
  const Write words = [](DumpDescriptor& d) {
    return writeVector(d, std::vector<std::uint64_t>{5, 6}, "CTRL") &&
           writeVector(d, std::vector<std::uint64_t>{5, 6}, "CTRL");
  };
  // Arrays of two, one and no elements, so the rows show how short arrays are filled.
  const Write three = [](DumpDescriptor& d) { return writeArrays(d, {1, -2}, {3}, {}, ""); };
  const std::string z15 = repeat('0', 15), z16 = repeat('0', 16), z29 = repeat('0', 29);
  // One register record: 32-digit binary, addresses 0x2200 then 0x2204 with step 4.
  const std::string word = "[CTRL]\n[ length: 2]\nW 0x00002200  " + z29 +
                           "101  #  5\nW 0x00002204  " + z29 + "110  #  6\n";
  // Three-array records open with this line of sizes before the length.
  const std::string sizes = "[  Size of Array 1: 2 Size of Array 2: 1  Size of Array 3: 0]\n";
  struct Case {
    DumpFormat mode;
    std::uint32_t decWidth, binWidth, hexWidth, address, step;
    Write write;
    std::string text;
  };
  // Traced for soft values: hex width 4 gives 0x0005 for 5, but -5 fills its int to 0xfffffffb.
  // The address modes count 0x10, 0x18 by step 8.
  const Case cases[] = {
      {DumpFormat::Decimal, 4, 8, 4, 0x10, 8, soft, "[ length: 2]\n   5\n  -5\n"},
      {DumpFormat::Binary, 4, 8, 4, 0x10, 8, soft,
       "[ length: 2]\n00000101  #  5\n11111011  #  -5\n"},
      {DumpFormat::Hex, 4, 8, 4, 0x10, 8, soft, "[ length: 2]\n0x0005  #  5\n0xfffffffb  #  -5\n"},
      {DumpFormat::AddressDecimal, 4, 8, 4, 0x10, 8, soft,
       "[ length: 2]\nW 0x00000010  5\nW 0x00000018  -5\n"},
      {DumpFormat::AddressBinary, 4, 8, 4, 0x10, 8, soft,
       "[ length: 2]\nW 0x00000010  00000101  #  5\nW 0x00000018  11111011  #  -5\n"},
      {DumpFormat::AddressHex, 4, 8, 4, 0x10, 8, soft,
       "[ length: 2]\nW 0x00000010  0x0005  #  5\nW 0x00000018  0xfffffffb  #  -5\n"},
      {static_cast<DumpFormat>(7), 4, 8, 4, 0x10, 8, soft, "[ length: 2]\n"},
      {DumpFormat::DecimalTwoBits, 3, 16, 8, 0, 4, bits,
       "[OUT]\n[]\n[X]\n[ length: 3]\n  0\n  1\n  3\n"},
      {DumpFormat::Binary, 3, 16, 8, 0, 4, bits,
       "[OUT]\n[]\n[X]\n[ length: 3]\n" + z15 + "0  #  0\n" + z15 + "1  #  1\n" + z15 +
           "1  #  1\n"},
      {DumpFormat::AddressBinary, 20, 32, 8, 0x2200, 4, words, word + word},
      {DumpFormat::Binary, 20, 16, 8, 0, 4,
       [](DumpDescriptor& d) {
         // Each row joins the three values' 16-bit fields: row 0 is 1, then sixteen ones for -1,
         // then 7. Row 2 ends in sixteen zeros with an X, the third array having no third element.
         return writeArrays(d, {1, 2, 3}, {-1, 0, 4}, {7, 8}, "d0 d1 d2");
       },
       "[d0 d1 d2]\n[  Size of Array 1: 3 Size of Array 2: 3  Size of Array 3: 2]\n[ length: 3]\n" +
           z15 + "1" + repeat('1', 16) + repeat('0', 13) + "111  #  1  -1  7  \n" +
           repeat('0', 14) + "10" + z16 + repeat('0', 12) + "1000  #  2  0  8  \n" +
           repeat('0', 14) + "11" + repeat('0', 13) + "100" + z16 + "  #  3  4  X  \n"},
      {DumpFormat::Decimal, 3, 4, 2, 0x40, 4, three,
       sizes + "[ length: 2]\n  1    3    X  \n -2    X    X  \n"},
      {DumpFormat::DecimalTwoBits, 3, 4, 2, 0x40, 4, three, sizes + "[ length: 2]\n"},
      {DumpFormat::Hex, 3, 4, 2, 0x40, 4, three,
       sizes + "[ length: 2]\n0x010x030x00  #  1  3  X  \n0xfffffffe0x000x00  #  -2  X  X  \n"},
      {DumpFormat::AddressBinary, 3, 4, 2, 0x40, 4, three,
       sizes + "[ length: 2]\nW 0x00000040  000100110000  #  1  3  X  \n"
               "W 0x00000044  111000000000  #  -2  X  X  \n"},
      {DumpFormat::Binary, 20, 2, 8, 0, 4,
       [](DumpDescriptor& d) {
         // Six arrays at binary width 2: row 0 is 01 00 00 10 00 01 for 1, 0, missing, 2, missing,
         // 1. Missing elements print 00 and an X in the comment.
         return writeArrays(d, {1}, {0, 3}, {}, {2}, {}, {1}, "TB");
       },
       "[TB]\n[  Size of Array 1: 1 Size of Array 2: 2  Size of Array 3: 0  Size of Array 4: 1"
       "  Size of Array 5: 0  Size of Array 6: 1]\n[ length: 2]\n"
       "010000100001  #  1  0  X  2  X  1  \n001100000000  #  X  3  X  X  X  X  \n"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A fresh stream and descriptor per case, built in the order stream, mode, address, step,
    // decimal, binary and hex width.
    std::ostringstream stream;
    DumpDescriptor descriptor(&stream, c.mode, c.address, c.step, c.decWidth, c.binWidth,
                              c.hexWidth);
    ASSERT_TRUE(c.write(descriptor)) << "case " << i;
    EXPECT_EQ(stream.str(), c.text)
        << "case " << i << ", mode " << static_cast<std::uint32_t>(c.mode);
  }
}

TEST(KFileIOOpen, NameIsPrefixPieceAndLogAndReopeningTruncatesOrAppends) {
  const test::ScratchDir scratch;
  const std::filesystem::path& directory = scratch.path();
  const std::string prefix = (directory / "SCH_rx_").string();
  std::ofstream stream;
  // Built with no stream and then pointed at stream, so the writes follow each file that stream is
  // reopened on.
  DumpDescriptor descriptor(nullptr, DumpFormat::AddressBinary, 0x2234, 4, 20, 32, 8);
  descriptor.setFile(&stream);
  const auto write = [&](const char* comment) {
    ASSERT_TRUE(writeVector(descriptor, std::vector<std::uint64_t>{1}, comment));
  };
  // The record of value 1: 32 binary digits at address 0x2234.
  const std::string line = "[ length: 1]\nW 0x00002234  " + repeat('0', 31) + "1  #  1\n";
  ASSERT_TRUE(openOutputFile(stream, prefix, "CTRL", false));
  write("CTRL");
  write("CTRL");
  // Opening again under the same name starts the file afresh; with append it grows.
  ASSERT_TRUE(openOutputFile(stream, prefix, "CTRL", false));
  write("CTRL");
  ASSERT_TRUE(openOutputFile(stream, prefix, "CTRL", true));
  write("CTRL");
  // A new name closes the old file, which keeps what it received.
  ASSERT_TRUE(openOutputFile(stream, prefix, "STATUS", false));
  // Empty comment, so the STATUS file holds just the record, with no bracketed name.
  write("");
  // Closed before reading, so all writes have reached the files.
  stream.close();
  EXPECT_EQ(fileText(directory / "SCH_rx_CTRL.log"), "[CTRL]\n" + line + "[CTRL]\n" + line);
  EXPECT_EQ(fileText(directory / "SCH_rx_STATUS.log"), line);

  const std::string missing = (directory / "absent" / "CCH_rx_").string();
  // A prefix under a directory that does not exist fails with one error line naming the whole
  // file.
  EXPECT_EQ(stderrOf([&] { EXPECT_FALSE(openOutputFile(stream, missing, "Ctrl_Out", false)); }),
            "ERROR:Could not open output file '" + missing + "Ctrl_Out.log'\n");
  // After the failed open the stream has no file, so the writer refuses.
  EXPECT_FALSE(writeVector(descriptor, std::vector<std::int32_t>{1}, "CTRL"));
  // The opener does not create missing directories.
  EXPECT_FALSE(std::filesystem::exists(directory / "absent"));
}

// The decoders hand their stages no dump sink while anyOn is false: a dump that is on must turn
// it true, whatever way its stream came (opened file, stored stream), and only on the
// registry's own channel.
TEST(DumpRegistry, AnyOnFollowsTheStreamsOfItsOwnChannel) {
  // The two entries that registry serves; a key outside them cannot be opened.
  static constexpr DumpKeyEntry kKeys[] = {
      {DumpKey::OutputCQI, "Output_TB", DumpFormat::Decimal, 0, 0, 0, ""},
      {DumpKey::InputLLRs, "llrInput_Out", DumpFormat::Binary, 0, 0, 0, ""},
  };
  const test::ScratchDir scratch;
  const std::string prefix = (scratch.path() / "CCH_rx_").string();
  const std::string missing = (scratch.path() / "absent" / "x_").string();
  std::stringstream text;
  // The steps run in order on one registry, so each sees what the one before left: taking the
  // stored stream back drops anyOn to false again before the file is opened.
  struct Step {
    const char* what;
    std::function<bool(DumpRegistry&)> act;
    bool result, anyOn;
  };
  const Step steps[] = {
      {"nothing opened", [](DumpRegistry&) { return true; }, true, false},
      {"key not served", [&](DumpRegistry& r) { return r.open(5, 1, prefix, {}); }, false, false},
      {"failed open", [&](DumpRegistry& r) { return r.open(1, 1, missing, {}); }, false, false},
      {"other channel",
       [&](DumpRegistry& r) { return r.store(27, 0, DumpDescriptor(&text, {}, 0, 4, 20, 16, 8)); },
       false, false},
      {"stored stream",
       [&](DumpRegistry& r) { return r.store(27, 1, DumpDescriptor(&text, {}, 0, 4, 20, 16, 8)); },
       true, true},
      {"stream taken back", [&](DumpRegistry& r) { return r.store(27, 1, DumpDescriptor()); }, true,
       false},
      {"opened file", [&](DumpRegistry& r) { return r.open(1, 1, prefix, {}); }, true, true},
  };
  // Built for channel 1; the store on channel 0 is refused and leaves anyOn false.
  DumpRegistry registry(1, kKeys, "../s/test");
  for (const Step& step : steps) {
    // stderr is captured only to keep the failure lines out of the test's output.
    stderrOf([&] { EXPECT_EQ(step.act(registry), step.result) << step.what; });
    EXPECT_EQ(registry.anyOn(), step.anyOn) << step.what;
  }
}

}  // namespace
}  // namespace brannoc
