// Readers and builders of MexArguments.h.
#include "MexArguments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace brannoc::mex {

namespace {

// Accepts only a real, dense numeric or logical value with exactly one element, so a 1x1 complex
// or sparse value is refused and element() is only ever asked for plain real data.
bool isScalarNumber(const mxArray* v) {
  return (mxIsNumeric(v) || mxIsLogical(v)) && !mxIsComplex(v) && !mxIsSparse(v) &&
         mxGetNumberOfElements(v) == 1;
}

// Two dimensions with at most one row or at most one column: rows, columns, 1x1 and empty 0xN or
// Nx0 values pass, while a 2x2 matrix or any N-d array is refused.
bool isVector(const mxArray* v) {
  return mxGetNumberOfDimensions(v) == 2 && (mxGetM(v) <= 1 || mxGetN(v) <= 1);
}

// The value of element i of a real numeric or logical array, as a double.
double element(const mxArray* v, std::size_t i) {
  // mxGetData gives the real data untyped, and the class ID picks the C type it is read as.
  const void* p = mxGetData(v);
  switch (mxGetClassID(v)) {
    case mxDOUBLE_CLASS:
      return static_cast<const double*>(p)[i];
    case mxSINGLE_CLASS:
      return static_cast<const float*>(p)[i];
    case mxLOGICAL_CLASS:
      return static_cast<const mxLogical*>(p)[i] ? 1.0 : 0.0;
    case mxINT8_CLASS:
      return static_cast<const std::int8_t*>(p)[i];
    case mxUINT8_CLASS:
      return static_cast<const std::uint8_t*>(p)[i];
    case mxINT16_CLASS:
      return static_cast<const std::int16_t*>(p)[i];
    case mxUINT16_CLASS:
      return static_cast<const std::uint16_t*>(p)[i];
    case mxINT32_CLASS:
      return static_cast<const std::int32_t*>(p)[i];
    case mxUINT32_CLASS:
      return static_cast<const std::uint32_t*>(p)[i];
    case mxINT64_CLASS:
      // A 64-bit value above 2^53 is rounded in the double, so the callers' integer and range
      // checks see the rounded value; for example, 2^53 + 1 reads as 2^53.
      return static_cast<double>(static_cast<const std::int64_t*>(p)[i]);
    case mxUINT64_CLASS:
      return static_cast<double>(static_cast<const std::uint64_t*>(p)[i]);
    // Any other class gives NaN, which fails every check in the callers (NaN >= lo is false and
    // NaN != 0 is true), so it can never pass as a valid value.
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

std::string number(double x) {
  char text[32];
  // %.17g prints enough digits to give back the exact double, so a message shows the value that
  // was actually read; for example, 0.1 prints as 0.10000000000000001.
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

// The value of an integer scalar in lo..hi, or false.
bool integerValue(const mxArray* value, double lo, double hi, double& x) {
  // A logical true reads as 1, so true is accepted wherever an integer range includes 1.
  if (!isScalarNumber(value)) return false;
  x = element(value, 0);
  // Needs lo <= x <= hi with no fractional part. With lo 0 and hi 10, 3 passes, 2.5 fails the
  // floor test, and NaN fails the first comparison.
  return x >= lo && x <= hi && x == std::floor(x);
}

}  // namespace

// Every argument failure uses the single identifier brannoc:badArgument, and only the message says
// which argument was wrong.
void badArgument(const std::string& message) { throw MexError{"brannoc:badArgument", message}; }

std::string describe(const mxArray* value) {
  if (value == nullptr) return "nothing";
  const std::string cls = mxGetClassName(value);
  if (isScalarNumber(value)) return number(element(value, 0)) + " (" + cls + ")";
  std::string dims;
  const mwSize* d = mxGetDimensions(value);
  for (mwSize k = 0; k < mxGetNumberOfDimensions(value); ++k) {
    // Joins the dimensions with "x", so a 2x3x4 double value is described as "a 2x3x4 double
    // array".
    dims += (k == 0 ? "" : "x") + std::to_string(d[k]);
  }
  return "a " + dims + (mxIsComplex(value) ? " complex " : " ") + cls + " array";
}

double readInteger(const mxArray* value, const std::string& name, double lo, double hi) {
  double x = 0;
  if (integerValue(value, lo, hi, x)) return x;
  badArgument(name + " must be an integer scalar in " + number(lo) + ".." + number(hi) + "; got " +
              describe(value));
}

// The range 0..4294967295 is the uint32 range, so the cast that follows is exact.
std::uint32_t readUint32(const mxArray* value, const std::string& name) {
  return static_cast<std::uint32_t>(readInteger(value, name, 0, 4294967295.0));
}

std::uint32_t readUint32(const mxArray* value, const std::string& what, const char* field) {
  double x = 0;
  // The fast path builds no string; the field's full name ("what.field") is made only on failure,
  // and the named overload then throws with it.
  if (integerValue(value, 0, 4294967295.0, x)) return static_cast<std::uint32_t>(x);
  return readUint32(value, what + "." + field);
}

std::vector<std::uint32_t> readUint32Vector(const mxArray* value, const std::string& name,
                                            std::size_t count) {
  std::vector<std::uint32_t> values;
  if ((mxIsNumeric(value) || mxIsLogical(value)) && !mxIsComplex(value) && !mxIsSparse(value) &&
      isVector(value) && mxGetNumberOfElements(value) == count) {
    for (std::size_t i = 0; i < count; ++i) {
      const double x = element(value, i);
      // Stops at the first element that is not a uint32 integer. The vector is then shorter than
      // count, so a bad value and a wrong shape both end in the single error below; for example,
      // with count 3, [8 6.5 6] stops with one value.
      if (!(x >= 0 && x <= 4294967295.0 && x == std::floor(x))) break;
      values.push_back(static_cast<std::uint32_t>(x));
    }
  }
  if (values.size() != count) {
    badArgument(name + " must be a vector of " + std::to_string(count) +
                " integers in 0..4294967295; got " + describe(value));
  }
  return values;
}

double readReal(const mxArray* value, const std::string& name) {
  if (isScalarNumber(value) && std::isfinite(element(value, 0))) return element(value, 0);
  badArgument(name + " must be a real finite scalar; got " + describe(value));
}

std::string readText(const mxArray* value, const std::string& name) {
  // mxGetM > 1 refuses columns and matrices. The empty '' is 0x0, passes isVector and has M = 0,
  // so it is accepted.
  if (!mxIsChar(value) || !isVector(value) || mxGetM(value) > 1) {
    badArgument(name + " must be a character row vector; got " + describe(value));
  }
  // One byte more than the characters, for the terminating zero that mxGetString writes.
  std::vector<char> text(mxGetNumberOfElements(value) + 1);
  mxGetString(value, text.data(), text.size());
  // mxGetString stops at a zero character; the name keeps its full length (the library treats
  // a name holding a zero byte as a file it cannot open).
  return std::string(text.data(), text.size() - 1);
}

std::vector<std::uint8_t> readBits(const mxArray* value, const std::string& name) {
  const bool numeric = (mxIsNumeric(value) || mxIsLogical(value)) && !mxIsComplex(value) &&
                       !mxIsSparse(value) && isVector(value);
  // A value of the wrong kind gets an empty vector, so the loop does nothing and the error at the
  // end reports it.
  std::vector<std::uint8_t> bits(numeric ? mxGetNumberOfElements(value) : 0);
  for (std::size_t i = 0; numeric && i < bits.size(); ++i) {
    const double x = element(value, i);
    // Only exact 0 and 1 pass; for [1 0 2], element 3 is named, counted from 1.
    if (x != 0 && x != 1) {
      badArgument(name + " must hold bits (0 or 1); element " + std::to_string(i + 1) + " is " +
                  number(x));
    }
    bits[i] = static_cast<std::uint8_t>(x);
  }
  if (!numeric) badArgument(name + " must be a vector of bits (0 or 1); got " + describe(value));
  return bits;
}

SoftValues::SoftValues(const mxArray* value, const std::string& name) {
  const bool vector = !mxIsComplex(value) && !mxIsSparse(value) && isVector(value) &&
                      mxGetNumberOfElements(value) <= std::numeric_limits<std::uint32_t>::max();
  if (vector && mxIsInt32(value)) {
    // The int32 data is used in place with no copy, so the pointer is valid only while the
    // argument array lives.
    itsData = static_cast<const std::int32_t*>(mxGetData(value));
    itsSize = static_cast<std::uint32_t>(mxGetNumberOfElements(value));
    return;
  }
  if (vector && mxIsDouble(value)) {
    const double* x = mxGetPr(value);
    const std::size_t n = mxGetNumberOfElements(value);
    // Finds the first double that is not an integer in the int32 range; NaN and infinities fail
    // the range test.
    const auto bad = std::find_if(x, x + n, [](double v) {
      return !(v >= -2147483648.0 && v <= 2147483647.0 && v == std::floor(v));
    });
    if (bad == x + n) {
      // Every value has been checked, so converting each one to int32 is exact.
      itsCopy.assign(x, x + n);
      itsData = itsCopy.data();
      itsSize = static_cast<std::uint32_t>(n);
      return;
    }
    badArgument(name + " must be an int32 vector (convert with int32(" + name + ")); element " +
                std::to_string(bad - x + 1) + " is " + number(*bad) +
                ", not an integer in the int32 range");
  }
  // Single, logical, other integer classes, complex, sparse and matrix values all end here, with a
  // hint to convert with int32.
  badArgument(name + " must be an int32 vector (convert with int32(" + name + ")); got " +
              describe(value));
}

void matchFields(const mxArray* value, const std::string& what, std::span<const char* const> known,
                 std::span<const mxArray*> found) {
  if (!mxIsStruct(value) || mxGetNumberOfElements(value) != 1) {
    badArgument(what + " must be a 1x1 struct; got " + describe(value));
  }
  // Cleared first, so a known field that the struct lacks reads as null.
  std::fill(found.begin(), found.end(), nullptr);
  for (int k = 0; k < mxGetNumberOfFields(value); ++k) {
    const char* field = mxGetFieldNameByNumber(value, k);
    const auto same = [field](const char* name) { return std::strcmp(name, field) == 0; };
    const auto match = std::find_if(known.begin(), known.end(), same);
    if (match == known.end()) {
      std::string list;
      for (const char* name : known) list += (list.empty() ? "" : ", ") + std::string(name);
      badArgument(what + " has no field " + field + "; its fields are " + list);
    }
    // A field's value lands at the index of its name in known, so callers can read found[k]
    // against known[k].
    found[match - known.begin()] = mxGetFieldByNumber(value, 0, k);
  }
}

void checkStruct(const mxArray* value, const std::string& what,
                 std::span<const char* const> known) {
  // The values found are discarded; only the check on the names and the shape matters here.
  std::vector<const mxArray*> found(known.size());
  matchFields(value, what, known, found);
}

const mxArray* optionalField(const mxArray* s, const char* name, bool emptyIsAbsent) {
  const mxArray* v = mxGetField(s, 0, name);
  // With emptyIsAbsent, a field set to [] counts as not given; esn0_db uses this to select the
  // noise-free channel.
  return v != nullptr && emptyIsAbsent && mxIsEmpty(v) ? nullptr : v;
}

const mxArray* requiredField(const mxArray* s, const std::string& what, const char* name) {
  const mxArray* v = mxGetField(s, 0, name);
  if (v == nullptr) badArgument(what + " lacks the field " + name);
  return v;
}

StructBuilder& StructBuilder::set(const char* name, mxArray* value) {
  int k = mxGetFieldNumber(itsStruct, name);
  // A field is added only when it is missing. A builder made with its names finds each field here,
  // so set never grows the struct.
  if (k < 0) k = mxAddField(itsStruct, name);
  mxSetFieldByNumber(itsStruct, 0, k, value);
  return *this;
}

mxArray* newColumn(mxClassID classId, std::size_t size, void*& data) {
  // The array is left uninitialised, so the caller must write every element or cut the column to
  // the part written.
  mxArray* a = mxCreateUninitNumericMatrix(size, 1, classId, mxREAL);
  data = mxGetData(a);
  return a;
}

mxArray* bitColumn(const std::uint8_t* bits, std::size_t size) {
  void* data = nullptr;
  mxArray* a = newColumn(mxUINT8_CLASS, size, data);
  // An empty vector may give a null pointer, which memcpy must not receive even with a zero size.
  if (size > 0) std::memcpy(data, bits, size);
  return a;
}

mxArray* softColumn(const std::int32_t* values, std::size_t size) {
  void* data = nullptr;
  mxArray* a = newColumn(mxINT32_CLASS, size, data);
  if (size > 0) std::memcpy(data, values, size * sizeof(std::int32_t));
  return a;
}

mxArray* cutColumn(mxArray* array, std::size_t size) {
  // A column already at the wanted length is returned as it is, with no copy.
  if (mxGetNumberOfElements(array) == size) return array;
  void* data = nullptr;
  mxArray* cut = newColumn(mxGetClassID(array), size, data);
  // Copies size × element size bytes into a new column of the same class and frees the original;
  // for example, an 8-value uint8 column cut to 5 copies 5 bytes.
  if (size > 0) std::memcpy(data, mxGetData(array), size * mxGetElementSize(array));
  mxDestroyArray(array);
  return cut;
}

}  // namespace brannoc::mex
