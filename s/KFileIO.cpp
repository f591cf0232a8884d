// Dump descriptors, value formatters, record writers and the dump-file opener of the decoder's
// debug traces. A record is built in memory and appended to its stream with one write, and
// nothing is formatted at all while the descriptor's stream is not open.
#include "KFileIO.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace brannoc {

namespace {

// Upper limits of the descriptor's width setters, which also refuse 0. For example setBinWidth(40)
// prints a refusal and returns false, and the old binary width stays.
constexpr std::uint32_t kMaxDecWidth = 32;
constexpr std::uint32_t kMaxBinWidth = 39;
constexpr std::uint32_t kMaxHexWidth = 14;
// Limits of the free formatters, wider than the descriptor's so that any descriptor width fits.
constexpr std::uint32_t kBinaryTextLimit = 40;
constexpr std::uint32_t kHexTextLimit = 15;
// Addresses of the register formats always print as 8 hexadecimal digits (32-bit bus).
constexpr std::uint32_t kAddressDigits = 8;
// The separator comes between the formatted column and the decimal column. The gap comes after the
// address and after each decimal column of an arrays line.
constexpr std::string_view kSeparator = "  #  ";
constexpr std::string_view kColumnGap = "  ";

// The formatters' two warnings carry fixed source tags rather than this file's line numbers:
// scripts that screen the logs of the hardware comparison match the whole text.
constexpr std::string_view kFormatterTag = "KFileIO";
constexpr unsigned kBinaryWidthTagLine = 177;
constexpr unsigned kHexWidthTagLine = 121;

// Prints the refused width, the kept width and the range text as one line, then returns false so
// each setter can return this call directly. The constructor's setters also come here, so an
// out-of-range width there keeps the field's initial value.
bool refuseWidth(std::uint32_t width, std::uint32_t old, std::string_view range) {
  errorLineBare("Invalid Witdh: ", width, ". Value ", old, " is unchanged. Width must be in ",
                range);
  return false;
}

// Decimal text of value in the caller's buffer (large enough for any 64-bit value).
std::string_view decimalText(std::array<char, 24>& buffer, std::int64_t value) {
  // The most negative 64-bit value needs 20 characters with its sign, so the 24-character buffer
  // always holds the result. The view covers only the characters written.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void appendDecimal(std::string& out, std::int64_t value) {
  std::array<char, 24> buffer{};
  out.append(decimalText(buffer, value));
}

// Text longer than width is not cut. At width 3, "12345" is appended whole and shifts the later
// columns.
void appendRightAligned(std::string& out, std::string_view text, std::uint32_t width) {
  if (text.size() < width) {
    out.append(width - text.size(), ' ');
  }
  out.append(text);
}

void appendDecimalRightAligned(std::string& out, std::int64_t value, std::uint32_t width) {
  std::array<char, 24> buffer{};
  appendRightAligned(out, decimalText(buffer, value), width);
}

// The decimal column: bit vectors keep their lowest bit (two bits in format 1), every other
// element type is written as a signed 64-bit number.
template <typename T>
std::int64_t decimalValue(T value, DumpFormat mode) {
  // uint8_t is unsigned char, so bit vectors take this branch. An element 3 prints 1 in format 0
  // and 3 in format 1.
  if constexpr (fileio_detail::kIsBitType<T>) {
    return static_cast<std::int64_t>(value) & (mode == DumpFormat::DecimalTwoBits ? 3 : 1);
  } else {
    return static_cast<std::int64_t>(value);
  }
}

// Formats 4..6 begin each line with the prefix and the address.
bool isAddressMode(DumpFormat mode) {
  return mode == DumpFormat::AddressDecimal || mode == DumpFormat::AddressBinary ||
         mode == DumpFormat::AddressHex;
}

// The formatted column of the binary and hexadecimal formats (the decimal ones have none).
template <typename T>
void appendFormatted(std::string& out, const DumpDescriptor& descriptor, T value) {
  // Formats 0, 1 and 4 add nothing here. Binary text sign-extends a negative value, while
  // hexadecimal text uses the two's complement of the value's own type.
  const DumpFormat mode = descriptor.getMode();
  if (mode == DumpFormat::Binary || mode == DumpFormat::AddressBinary) {
    fileio_detail::appendBinary(out, fileio_detail::binaryPattern(value), descriptor.getBinWidth());
  } else if (mode == DumpFormat::Hex || mode == DumpFormat::AddressHex) {
    fileio_detail::appendHex(out, fileio_detail::hexPattern(value), descriptor.getHexWidth());
  }
}

bool hasFormattedColumn(DumpFormat mode) {
  return mode == DumpFormat::Binary || mode == DumpFormat::Hex ||
         mode == DumpFormat::AddressBinary || mode == DumpFormat::AddressHex;
}

// With the default prefix, address 16 gives "W 0x00000010" followed by the column gap. appendHex
// supplies the "0x".
void appendAddress(std::string& out, const DumpDescriptor& descriptor, std::uint32_t address) {
  out.append(descriptor.getPrefix());
  fileio_detail::appendHex(out, address, kAddressDigits);
  out.append(kColumnGap);
}

// Each comment line becomes one bracketed line: "a\n\nb" gives "[a]", "[]" and "[b]". A trailing
// newline adds no empty line, because the loop stops once the rest is empty.
void appendComment(std::string& out, std::string_view comment) {
  while (!comment.empty()) {
    const std::size_t end = comment.find('\n');
    out.push_back('[');
    out.append(comment.substr(0, end));
    out.append("]\n");
    if (end == std::string_view::npos) {
      break;
    }
    comment.remove_prefix(end + 1);
  }
}

void appendLengthLine(std::string& out, std::size_t length) {
  out.append("[ length: ");
  appendDecimal(out, static_cast<std::int64_t>(length));
  out.append("]\n");
}

// A generous guess of one element line, so that a record is built without regrowing.
std::size_t lineEstimate(const DumpDescriptor& descriptor, std::size_t columns) {
  return descriptor.getPrefix().size() + 2 * kAddressDigits +
         columns *
             (descriptor.getDecWidth() + descriptor.getBinWidth() + descriptor.getHexWidth() + 8) +
         kSeparator.size() + 1;
}

// Callers check isOpen first, so the stream pointer is not null here. fail() also reports a
// failure left on the stream by an earlier write, so that record counts as not taken.
bool appendToStream(const DumpDescriptor& descriptor, const std::string& record) {
  std::ostream& stream = *descriptor.getFile();
  stream.write(record.data(), static_cast<std::streamsize>(record.size()));
  return !stream.fail();
}

// Formats past 6 add nothing, which leaves only the header lines. For format 3 with int32 -1 and
// hexadecimal width 8, the line is "0xffffffff  #  -1".
template <typename T>
void appendElementLine(std::string& out, const DumpDescriptor& descriptor, T value,
                       std::uint32_t address) {
  const DumpFormat mode = descriptor.getMode();
  if (mode > DumpFormat::AddressHex) {
    return;
  }
  if (mode == DumpFormat::Decimal || mode == DumpFormat::DecimalTwoBits) {
    appendDecimalRightAligned(out, decimalValue(value, mode), descriptor.getDecWidth());
  } else {
    if (isAddressMode(mode)) {
      appendAddress(out, descriptor, address);
    }
    if (hasFormattedColumn(mode)) {
      appendFormatted(out, descriptor, value);
      out.append(kSeparator);
    }
    appendDecimal(out, decimalValue(value, mode));
  }
  out.push_back('\n');
}

// The address starts at the descriptor's address for every record and advances by the step per
// element, wrapping as a uint32. The descriptor itself is not changed.
template <typename T>
bool writeVectorOf(const DumpDescriptor& descriptor, const std::vector<T>& data,
                   std::string_view comment) {
  if (!descriptor.isOpen()) {
    return false;
  }
  // The single write comes last, so an exception while building, such as a failed reserve, leaves
  // the stream untouched. The exception is reported and the result is false.
  try {
    std::string record;
    record.reserve(comment.size() + 32 + data.size() * lineEstimate(descriptor, 1));
    appendComment(record, comment);
    appendLengthLine(record, data.size());
    std::uint32_t address = descriptor.getAddress();
    for (const T value : data) {
      appendElementLine(record, descriptor, value, address);
      address += descriptor.getAddressStep();
    }
    return appendToStream(descriptor, record);
  } catch (const std::exception& error) {
    fileio_detail::reportException(error);
    return false;
  }
}

// One line of arrays side by side: address (formats 4..6), the formatted columns of all arrays
// with no separator between them, then the decimal column of each array followed by two blanks.
template <typename T, std::size_t N>
void appendArraysLine(std::string& out, const DumpDescriptor& descriptor,
                      const std::array<const std::vector<T>*, N>& arrays, std::size_t index,
                      std::uint32_t address) {
  // Format 1 also prints no element lines here, the same as formats past 6.
  const DumpFormat mode = descriptor.getMode();
  if (mode == DumpFormat::DecimalTwoBits || mode > DumpFormat::AddressHex) {
    return;
  }
  // In format 0 each array's value, or an "X" past its end, is right-aligned to the decimal width.
  if (mode == DumpFormat::Decimal) {
    for (const std::vector<T>* array : arrays) {
      if (index < array->size()) {
        appendDecimalRightAligned(out, decimalValue((*array)[index], mode),
                                  descriptor.getDecWidth());
      } else {
        appendRightAligned(out, "X", descriptor.getDecWidth());
      }
      out.append(kColumnGap);
    }
    out.push_back('\n');
    return;
  }
  if (isAddressMode(mode)) {
    appendAddress(out, descriptor, address);
  }
  if (hasFormattedColumn(mode)) {
    for (const std::vector<T>* array : arrays) {
      // The formatted columns follow each other with no gap. A shorter array contributes the
      // pattern of 0, so the later columns keep their places.
      appendFormatted(out, descriptor, index < array->size() ? (*array)[index] : T{0});
    }
    out.append(kSeparator);
  }
  for (const std::vector<T>* array : arrays) {
    if (index < array->size()) {
      appendDecimal(out, decimalValue((*array)[index], mode));
    } else {
      out.push_back('X');
    }
    out.append(kColumnGap);
  }
  out.push_back('\n');
}

// The number of lines is the length of the longest array. With sizes 3, 5 and 0 the header reads
// "[  Size of Array 1: 3 Size of Array 2: 5  Size of Array 3: 0]" and then "[ length: 5]".
template <typename T, std::size_t N>
bool writeArraysOf(const DumpDescriptor& descriptor,
                   const std::array<const std::vector<T>*, N>& arrays, std::string_view comment) {
  if (!descriptor.isOpen()) {
    return false;
  }
  try {
    std::size_t length = 0;
    for (const std::vector<T>* array : arrays) {
      length = std::max(length, array->size());
    }
    std::string record;
    record.reserve(comment.size() + 32 * (N + 1) + length * lineEstimate(descriptor, N));
    appendComment(record, comment);
    // The first gap is one blank shorter than the others; readers of the dumps expect it so.
    record.append("[  Size of Array 1: ");
    for (std::size_t k = 0; k < N; ++k) {
      if (k == 1) {
        record.append(" Size of Array 2: ");
      } else if (k > 1) {
        record.append("  Size of Array ");
        appendDecimal(record, static_cast<std::int64_t>(k + 1));
        record.append(": ");
      }
      appendDecimal(record, static_cast<std::int64_t>(arrays[k]->size()));
    }
    record.append("]\n");
    appendLengthLine(record, length);
    std::uint32_t address = descriptor.getAddress();
    for (std::size_t index = 0; index < length; ++index) {
      appendArraysLine(record, descriptor, arrays, index, address);
      address += descriptor.getAddressStep();
    }
    return appendToStream(descriptor, record);
  } catch (const std::exception& error) {
    fileio_detail::reportException(error);
    return false;
  }
}

}  // namespace

// Widths 20, 16 and 8 are within range, so they are stored without a line. With no stream set,
// isOpen is false until setFile.
DumpDescriptor::DumpDescriptor() : DumpDescriptor(nullptr, DumpFormat::Decimal, 0, 4, 20, 16, 8) {}

// The setters run after the member initializers, so a refused width leaves the field's default
// initializer in place.
DumpDescriptor::DumpDescriptor(std::ostream* file, DumpFormat mode, std::uint32_t address,
                               std::uint32_t addressStep, std::uint32_t decWidth,
                               std::uint32_t binWidth, std::uint32_t hexWidth)
    : itsFile(file), itsMode(mode), itsAddress(address), itsAddressStep(addressStep) {
  setDecWidth(decWidth);
  setBinWidth(binWidth);
  setHexWidth(hexWidth);
}

bool DumpDescriptor::setFile(std::ostream* file) {
  itsFile = file;
  return true;
}

bool DumpDescriptor::setMode(DumpFormat mode) {
  itsMode = mode;
  return true;
}

// Takes effect from the next record, because each writer reads the start address anew.
bool DumpDescriptor::setAddress(std::uint32_t start, std::uint32_t step) {
  itsAddress = start;
  itsAddressStep = step;
  return true;
}

bool DumpDescriptor::setDecWidth(std::uint32_t width) {
  if (width < 1 || width > kMaxDecWidth) {
    return refuseWidth(width, itsDecWidth, "[1,32]");
  }
  itsDecWidth = width;
  return true;
}

bool DumpDescriptor::setBinWidth(std::uint32_t width) {
  if (width < 1 || width > kMaxBinWidth) {
    return refuseWidth(width, itsBinWidth, "[1,39]");
  }
  itsBinWidth = width;
  return true;
}

// The hexadecimal limit is 14, one below the free formatter's limit of 15.
bool DumpDescriptor::setHexWidth(std::uint32_t width) {
  if (width < 1 || width > kMaxHexWidth) {
    return refuseWidth(width, itsHexWidth, "[1,15)");
  }
  itsHexWidth = width;
  return true;
}

// With no stream, or a stream without a buffer, nothing can be written.
bool DumpDescriptor::isOpen() const {
  if (itsFile == nullptr || itsFile->rdbuf() == nullptr) {
    return false;
  }
  // File streams (std::ofstream, std::fstream) share std::filebuf, which knows whether its file
  // is open; any other buffer is open while it exists.
  if (const auto* file = dynamic_cast<const std::filebuf*>(itsFile->rdbuf())) {
    return file->is_open();
  }
  return true;
}

namespace fileio_detail {

// The loop counts bit down from width - 1 to 0. Positions 64 and above print '0' without shifting.
// Width 4 with pattern 5 gives "0101", and width 0 gives nothing.
void appendBinary(std::string& out, std::uint64_t pattern, std::uint32_t width) {
  for (std::uint32_t bit = width; bit-- > 0;) {
    out.push_back(bit < 64 && ((pattern >> bit) & 1) != 0 ? '1' : '0');
  }
}

// Sixteen characters hold any 64-bit value in hexadecimal, so the digits are never cut. The width
// is a minimum only: pattern 0xabc gives "0xabc" at width 2 and "0x00abc" at width 5.
void appendHex(std::string& out, std::uint64_t pattern, std::uint32_t width) {
  std::array<char, 16> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), pattern, 16);
  const auto count = static_cast<std::uint32_t>(result.ptr - digits.data());
  out.append("0x");
  if (count < width) {
    out.append(width - count, '0');
  }
  out.append(digits.data(), count);
}

// 40 itself passes without a warning. 41 prints the warning and gives 40.
std::uint32_t limitBinaryWidth(std::uint32_t width) {
  if (width > kBinaryTextLimit) {
    errorLineFile(kFormatterTag, kBinaryWidthTagLine,
                  "  Passing width larger than 40. Setting to 40");
    return kBinaryTextLimit;
  }
  return width;
}

std::uint32_t limitHexWidth(std::uint32_t width) {
  if (width > kHexTextLimit) {
    errorLineFile(kFormatterTag, kHexWidthTagLine, "  Passing width larger than 15. Setting to 15");
    return kHexTextLimit;
  }
  return width;
}

// Called from catch handlers, so nothing may escape. A failure of the output stream itself is
// swallowed.
void reportException(const std::exception& error) noexcept {
  try {
    std::cout << "Exception: " << error.what() << std::endl;
  } catch (...) {
    // Nothing more can be reported when the standard output stream itself fails.
  }
}

}  // namespace fileio_detail

// Each overload fixes the element type: uint8_t takes the bit path, while int32 and uint64 print
// as numbers.
bool writeVector(const DumpDescriptor& descriptor, const std::vector<std::uint8_t>& bits,
                 std::string_view comment) {
  return writeVectorOf(descriptor, bits, comment);
}

bool writeVector(const DumpDescriptor& descriptor, const std::vector<std::int32_t>& softValues,
                 std::string_view comment) {
  return writeVectorOf(descriptor, softValues, comment);
}

bool writeVector(const DumpDescriptor& descriptor, const std::vector<std::uint64_t>& words,
                 std::string_view comment) {
  return writeVectorOf(descriptor, words, comment);
}

// The pointer array refers to the caller's vectors only for the length of the call.
bool writeArrays(const DumpDescriptor& descriptor, const std::vector<std::int32_t>& array1,
                 const std::vector<std::int32_t>& array2, const std::vector<std::int32_t>& array3,
                 std::string_view comment) {
  return writeArraysOf(descriptor, std::array{&array1, &array2, &array3}, comment);
}

bool writeArrays(const DumpDescriptor& descriptor, const std::vector<std::uint32_t>& array1,
                 const std::vector<std::uint32_t>& array2, const std::vector<std::uint32_t>& array3,
                 const std::vector<std::uint32_t>& array4, const std::vector<std::uint32_t>& array5,
                 const std::vector<std::uint32_t>& array6, std::string_view comment) {
  return writeArraysOf(descriptor, std::array{&array1, &array2, &array3, &array4, &array5, &array6},
                       comment);
}

// The stream is closed first, so after any failure it stays closed. With prefix "d_" and piece
// "llr", the file name is "d_llr.log".
bool openOutputFile(std::ofstream& stream, std::string_view prefix, std::string_view piece,
                    bool append, bool heldElsewhere) {
  if (stream.is_open()) {
    stream.close();
  }
  std::string name;
  name.reserve(prefix.size() + piece.size() + 4);
  name.append(prefix).append(piece).append(".log");
  const bool usable = !heldElsewhere && name.find('\0') == std::string::npos;
  if (usable) {
    stream.open(name, std::ios::out | (append ? std::ios::app : std::ios::trunc));
    if (stream.is_open()) {
      return true;
    }
  }
  // Each zero byte is shown as the two characters backslash and 0, so the printed line stays
  // readable.
  std::string shown;
  for (const char c : name) {
    shown.append(c == '\0' ? std::string_view("\\0") : std::string_view(&c, 1));
  }
  errorLineBare("ERROR:Could not open output file '", shown, "'",
                heldElsewhere ? ": another dump of this instance writes it" : "");
  return false;
}

// If the absolute path cannot be formed, the plain relative name is returned, and it is not
// normalized.
std::string dumpFileIdentity(std::string_view prefix, std::string_view piece) {
  std::string name;
  name.append(prefix).append(piece).append(".log");
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  return error ? name : absolute.lexically_normal().string();
}

// Passing a stream's own index skips its entry, so a stream reopening its own file does not count
// as held.
bool DumpFileNames::holds(const std::string& identity, std::size_t except) const {
  for (std::size_t i = 0; i < itsNames.size(); ++i) {
    if (i != except && itsNames[i] == identity) {
      return true;
    }
  }
  return false;
}

// operator[] inserts a default descriptor for a missing pair, which is why the table is not const.
DumpDescriptor lookupDumpDescriptor(DumpTable& table, std::uint32_t key, std::uint32_t channel) {
  return table[{key, channel}];
}

// A foreign channel leaves the table untouched.
bool storeDumpDescriptor(DumpTable& table, std::uint32_t key, std::uint32_t channel,
                         std::uint32_t tableChannel, const DumpDescriptor& descriptor) {
  if (channel != tableChannel) {
    return false;
  }
  table[{key, channel}] = descriptor;
  return true;
}

bool openDumpFile(DumpTable& table, std::uint32_t key, std::uint32_t channel,
                  const DumpStream& target, DumpFileNames& names, std::string_view prefix,
                  const DumpFileHeld& heldByOther) {
  // operator[] adds a missing pair with a default descriptor even when the open later fails.
  DumpDescriptor descriptor = table[{key, channel}];
  std::string identity = dumpFileIdentity(prefix, target.piece);
  // The held check runs before this stream's name is cleared, but it skips this stream's own
  // index, so only other holders count.
  const bool held = names.holds(identity, target.index) || (heldByOther && heldByOther(identity));
  // Cleared before the open because openOutputFile closes the stream even when it fails. On
  // failure the names then show no file for this stream.
  names.set(target.index, {});
  if (!openOutputFile(target.stream, prefix, target.piece, false, held)) {
    return false;
  }
  names.set(target.index, std::move(identity));
  descriptor.setFile(&target.stream);
  table[{key, channel}] = descriptor;
  return true;
}

}  // namespace brannoc
