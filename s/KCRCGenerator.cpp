// KCRCGenerator: CRC generation and checking of TS 36.212 clause 5.1.1.
#include "KCRCGenerator.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "errorLine.h"

namespace brannoc {

std::unique_ptr<KCRCGenerator> KCRCGenerator::create(const std::string& properties) {
  if (!properties.empty()) {
    brannoc::errorLineBare("ERROR:KCRCGenerator:Unexpected properties:", properties);
    return nullptr;
  }
  return std::make_unique<KCRCGenerator>();
}

namespace {

// The generators: the powers whose coefficient is 1 below x^L.
constexpr std::uint32_t kCrc24A[] = {23, 18, 17, 14, 11, 10, 7, 6, 5, 4, 3, 1, 0};
constexpr std::uint32_t kCrc24B[] = {23, 6, 5, 1, 0};
constexpr std::uint32_t kCrc16[] = {12, 5, 0};
constexpr std::uint32_t kCrc8[] = {7, 4, 3, 1, 0};

// The low coefficients of a generator of degree length as a word in reflected order: the
// coefficient of x^(length-1-j) in bit j.
template <std::size_t N>
constexpr std::uint32_t reflectedTaps(std::uint32_t length, const std::uint32_t (&ones)[N]) {
  std::uint32_t taps = 0;
  for (const std::uint32_t power : ones) {
    taps |= 1U << (length - 1 - power);
  }
  return taps;
}

// One message bit entering the reflected register (the coefficient of x^(L-1) in bit 0):
// shift, and subtract the generator when the bit leaving it is 1.
constexpr std::uint32_t divideStep(std::uint32_t reg, std::uint32_t taps) {
  return (reg & 1U) != 0 ? (reg >> 1) ^ taps : reg >> 1;
}

template <std::size_t N>
constexpr KCRCGenerator::SlicingTables slicingTables(std::uint32_t length,
                                                     const std::uint32_t (&ones)[N]) {
  const std::uint32_t taps = reflectedTaps(length, ones);
  KCRCGenerator::SlicingTables tables{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t reg = b;
    for (int k = 0; k < 8; ++k) {
      reg = divideStep(reg, taps);
    }
    tables[0][b] = reg;
  }
  for (std::size_t t = 1; t < tables.size(); ++t) {
    for (std::uint32_t b = 0; b < 256; ++b) {
      const std::uint32_t previous = tables[t - 1][b];
      tables[t][b] = (previous >> 8) ^ tables[0][previous & 0xFFU];
    }
  }
  return tables;
}

constexpr KCRCGenerator::SlicingTables kCrc24ATables = slicingTables(24, kCrc24A);
constexpr KCRCGenerator::SlicingTables kCrc24BTables = slicingTables(24, kCrc24B);
constexpr KCRCGenerator::SlicingTables kCrc16Tables = slicingTables(16, kCrc16);
constexpr KCRCGenerator::SlicingTables kCrc8Tables = slicingTables(8, kCrc8);

// Sixteen one-bit elements (their low bits) as two bytes, element j in bit j: with SSE2 the
// low bit of each byte moved to its top and gathered by one movemask. notBits collects the
// elements' other bits.
std::uint32_t packSixteen(const std::uint8_t* bits, std::uint32_t& notBits) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bits));
  notBits |=
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(
                                     _mm_andnot_si128(_mm_set1_epi8(1), x), _mm_setzero_si128())) ^
                                 0xFFFF);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(x, 7)));
#else
  std::uint32_t word = 0;
  for (int k = 0; k < 16; ++k) {
    notBits |= bits[k] & ~1U;
    word |= (bits[k] & 1U) << k;
  }
  return word;
#endif
}

// The low width bits of value in reverse order.
std::uint32_t reversed(std::uint32_t value, std::uint32_t width) {
  std::uint32_t out = 0;
  for (std::uint32_t k = 0; k < width; ++k) {
    out = (out << 1) | ((value >> k) & 1U);
  }
  return out;
}

}  // namespace

void KCRCGenerator::setPolynomial(std::uint32_t length, std::span<const std::uint32_t> ones,
                                  const SlicingTables& tables) {
  itsPolynomial.assign(length + 1, 0);
  itsPolynomial[length] = 1;
  itsTaps = 0;
  for (std::uint32_t power : ones) {
    itsPolynomial[power] = 1;
    itsTaps |= 1U << (length - 1 - power);
  }
  itsLength = length;
  itsTables = &tables;
}

std::uint32_t KCRCGenerator::remainder(const std::uint8_t* bits, std::size_t n,
                                       bool& onlyBits) const {
  const SlicingTables& t = *itsTables;
  std::uint32_t notBits = 0;
  // Reflected: the coefficient of x^(L-1) in bit 0, the message entering at the low end, so
  // that element j of a packed word is its bit j.
  std::uint32_t reg = 0;
  std::size_t i = 0;
  // 64 elements a step: the first four bytes enter the register, the next four follow it.
  for (; i + 64 <= n; i += 64) {
    const std::uint32_t first = packSixteen(bits + i, notBits) | packSixteen(bits + i + 16, notBits)
                                                                     << 16;
    const std::uint32_t next =
        packSixteen(bits + i + 32, notBits) | packSixteen(bits + i + 48, notBits) << 16;
    reg ^= first;
    reg = t[7][reg & 0xFFU] ^ t[6][(reg >> 8) & 0xFFU] ^ t[5][(reg >> 16) & 0xFFU] ^
          t[4][reg >> 24] ^ t[3][next & 0xFFU] ^ t[2][(next >> 8) & 0xFFU] ^
          t[1][(next >> 16) & 0xFFU] ^ t[0][next >> 24];
  }
  for (; i < n; ++i) {
    notBits |= bits[i] & ~1U;
    reg = divideStep(reg ^ (bits[i] & 1U), itsTaps);
  }
  onlyBits = notBits == 0;
  return reversed(reg, itsLength);
}

// gCRC24A(D) = D^24 + D^23 + D^18 + D^17 + D^14 + D^11 + D^10 + D^7 + D^6 + D^5 + D^4 + D^3 + D + 1
void KCRCGenerator::setCRC24A() { setPolynomial(24, kCrc24A, kCrc24ATables); }

// gCRC24B(D) = D^24 + D^23 + D^6 + D^5 + D + 1
void KCRCGenerator::setCRC24B() { setPolynomial(24, kCrc24B, kCrc24BTables); }

// gCRC16(D) = D^16 + D^12 + D^5 + 1
void KCRCGenerator::setCRC16() { setPolynomial(16, kCrc16, kCrc16Tables); }

// gCRC8(D) = D^8 + D^7 + D^4 + D^3 + D + 1
void KCRCGenerator::setCRC8() { setPolynomial(8, kCrc8, kCrc8Tables); }

bool KCRCGenerator::generate(const std::vector<std::uint8_t>& dataBits,
                             std::vector<std::uint8_t>& codedBits, std::uint32_t crcMask) const {
  if (itsLength == 0) {
    return false;
  }
  const std::size_t n = dataBits.size();
  const std::uint32_t L = itsLength;
  bool onlyBits = true;
  const std::uint32_t parity = remainder(dataBits.data(), n, onlyBits);
  codedBits.resize(n + L);
  for (std::size_t i = 0; i < n; ++i) {
    codedBits[i] = dataBits[i] & 1U;
  }
  for (std::uint32_t i = 0; i < L; ++i) {
    codedBits[n + i] = static_cast<std::uint8_t>(((parity >> (L - 1 - i)) ^ (crcMask >> i)) & 1U);
  }
  return true;
}

bool KCRCGenerator::check(const std::vector<std::uint8_t>& codedBits,
                          std::vector<std::uint8_t>& dataBits, std::uint8_t& crcPass,
                          std::uint32_t crcMask) const {
  if (!checkParity(codedBits, crcPass, crcMask)) {
    dataBits = codedBits;
    return false;
  }
  dataBits.assign(codedBits.begin(), codedBits.end() - itsLength);
  return true;
}

bool KCRCGenerator::checkParity(std::span<const std::uint8_t> codedBits, std::uint8_t& crcPass,
                                std::uint32_t crcMask) const {
  const std::uint32_t L = itsLength;
  if (L == 0 || codedBits.size() <= L) {
    return false;
  }
  const std::size_t n = codedBits.size() - L;
  // The received parity must equal the one generated from the received data; the data bits
  // themselves are compared as generate writes them (their low bit), and an element other
  // than 0 or 1 is not the bit generate would have written there.
  bool onlyBits = true;
  const std::uint32_t parity = remainder(codedBits.data(), n, onlyBits);
  bool parityMatches = true;
  for (std::uint32_t i = 0; i < L; ++i) {
    parityMatches =
        parityMatches && codedBits[n + i] == (((parity >> (L - 1 - i)) ^ (crcMask >> i)) & 1U);
  }
  crcPass = onlyBits && parityMatches ? 1 : 0;
  return true;
}

}  // namespace brannoc
