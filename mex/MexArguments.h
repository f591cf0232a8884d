// Reading MATLAB/Octave values into the C records, and making values from the results. Every
// reader checks what it is given and throws MexError naming the argument or field, the value
// found and what is accepted; nothing is converted silently. Only the MEX API (mex.h) is used.
#ifndef BRANNOC_MEX_MEXARGUMENTS_H
#define BRANNOC_MEX_MEXARGUMENTS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mex.h"

namespace brannoc::mex {

// A failure to report as a MATLAB error: identifier and message.
struct MexError {
  std::string id;
  std::string message;
};

[[noreturn]] void badArgument(const std::string& message);

// "a 1x3 double array", or the value of a real scalar ("3.5 (double)").
std::string describe(const mxArray* value);

// A real numeric or logical scalar holding an integer in lo..hi.
double readInteger(const mxArray* value, const std::string& name, double lo, double hi);
std::uint32_t readUint32(const mxArray* value, const std::string& name);
// The same for the field `field` of the struct `what` (the name is made only to refuse).
std::uint32_t readUint32(const mxArray* value, const std::string& what, const char* field);
// A real, finite numeric scalar.
double readReal(const mxArray* value, const std::string& name);
// A vector of `count` integers in 0..4294967295.
std::vector<std::uint32_t> readUint32Vector(const mxArray* value, const std::string& name,
                                            std::size_t count);
// A character row vector (empty allowed).
std::string readText(const mxArray* value, const std::string& name);
// A vector (or empty) of 0 and 1 values, numeric or logical, as one bit per byte.
std::vector<std::uint8_t> readBits(const mxArray* value, const std::string& name);

// Soft values as the library reads them: an int32 vector in place, or a copy of a double
// vector whose every value is an integer in the int32 range.
class SoftValues {
 public:
  SoftValues() = default;
  SoftValues(const mxArray* value, const std::string& name);
  const std::int32_t* data() const { return itsSize == 0 ? nullptr : itsData; }
  std::uint32_t size() const { return itsSize; }

 private:
  const std::int32_t* itsData = nullptr;
  std::uint32_t itsSize = 0;
  std::vector<std::int32_t> itsCopy;
};

// A 1x1 struct whose field names all appear in `known` (else an error naming the stray
// field); `what` names the argument in messages.
void checkStruct(const mxArray* value, const std::string& what, std::span<const char* const> known);
// checkStruct, which also gives each known field's value (null when absent) in `found`, read in
// one pass over the struct's fields by number.
void matchFields(const mxArray* value, const std::string& what, std::span<const char* const> known,
                 std::span<const mxArray*> found);
// The field `name` of a checked struct, or null when it has none (or it is empty when
// `emptyIsAbsent`).
const mxArray* optionalField(const mxArray* s, const char* name, bool emptyIsAbsent = false);
const mxArray* requiredField(const mxArray* s, const std::string& what, const char* name);

// The unsigned 32-bit fields of a C record, by name.
template <typename Record>
struct RecordField {
  const char* name;
  std::uint32_t Record::*member;
};

// Fills `record` from the struct `value` (`what` names it): every field required, or, with
// `optional`, missing ones keep the record's values.
template <typename Record, std::size_t N>
void readRecord(const mxArray* value, const std::string& what,
                const RecordField<Record> (&fields)[N], bool optional, Record& record) {
  std::array<const char*, N> names;
  for (std::size_t k = 0; k < N; ++k) names[k] = fields[k].name;
  std::array<const mxArray*, N> found;
  matchFields(value, what, names, found);
  for (std::size_t k = 0; k < N; ++k) {
    if (found[k] != nullptr) {
      record.*fields[k].member = readUint32(found[k], what, names[k]);
    } else if (!optional) {
      badArgument(what + " lacks the field " + names[k]);
    }
  }
}

// Builds a 1x1 struct field by field (each value owned by the struct once set). Made with
// its field names, in their order, it sets them without growing the struct field by field.
class StructBuilder {
 public:
  StructBuilder() = default;
  explicit StructBuilder(std::span<const char* const> names)
      : itsStruct(mxCreateStructMatrix(1, 1, static_cast<int>(names.size()),
                                       const_cast<const char**>(names.data()))) {}
  StructBuilder& set(const char* name, mxArray* value);
  StructBuilder& set(const char* name, double value) {
    return set(name, mxCreateDoubleScalar(value));
  }
  mxArray* release() { return std::exchange(itsStruct, nullptr); }

 private:
  mxArray* itsStruct = mxCreateStructMatrix(1, 1, 0, nullptr);
};

template <typename Record, std::size_t N>
mxArray* recordStruct(const RecordField<Record> (&fields)[N], const Record& record) {
  StructBuilder s;
  for (const auto& f : fields) s.set(f.name, static_cast<double>(record.*f.member));
  return s.release();
}

// Column vectors of the first `size` values.
mxArray* bitColumn(const std::uint8_t* bits, std::size_t size);
mxArray* softColumn(const std::int32_t* values, std::size_t size);
// A new column of `size` values of `classId`, not initialised (a call fills what it returns),
// and its data.
mxArray* newColumn(mxClassID classId, std::size_t size, void*& data);
// The column `array` (capacity values of one byte or int32) cut to its first `size` values.
mxArray* cutColumn(mxArray* array, std::size_t size);

}  // namespace brannoc::mex

#endif
