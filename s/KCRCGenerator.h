// KCRCGenerator: the cyclic redundancy checks of the LTE uplink (TS 36.212 clause 5.1.1):
// gCRC24A for transport blocks, gCRC24B for code blocks of a segmented transport block,
// gCRC8 for CQI reports of more than 11 bits on PUSCH, and gCRC16. Division over GF(2) with
// a zero initial register and no final inversion; the one-bit elements are packed sixteen at
// a time (SSE2 where there is one) and divided 64 bits a step through eight tables (slicing by
// eight, in reflected bit order), built at compile time for each generator. The parity is written
// highest power first (p0, p1, ... of the standard).
#ifndef BRANNOC_KCRCGENERATOR_H
#define BRANNOC_KCRCGENERATOR_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace brannoc {

class KCRCGenerator {
 public:
  // Factory: only the empty properties text is accepted.
  static std::unique_ptr<KCRCGenerator> create(const std::string& properties);

  KCRCGenerator() = default;

  void setCRC24A();
  void setCRC24B();
  void setCRC16();
  void setCRC8();

  // codedBits = the low bit of each data element, then the L parity bits, parity bit i
  // exclusive-or bit i of crcMask. False only when no polynomial has been selected.
  bool generate(const std::vector<std::uint8_t>& dataBits, std::vector<std::uint8_t>& codedBits,
                std::uint32_t crcMask) const;
  // dataBits = codedBits without its last L elements; crcPass = 1 when the parity matches.
  // False when the input cannot carry a CRC (L or fewer elements) or no polynomial is set.
  bool check(const std::vector<std::uint8_t>& codedBits, std::vector<std::uint8_t>& dataBits,
             std::uint8_t& crcPass, std::uint32_t crcMask) const;
  // The outcome of check without the copy of the data bits.
  bool checkParity(std::span<const std::uint8_t> codedBits, std::uint8_t& crcPass,
                   std::uint32_t crcMask) const;

  // The generator's slicing tables: table k, entry b, is the register (reflected: the
  // coefficient of x^(L-1) in bit 0) after the byte b, its first bit in bit 0, followed by k
  // zero bytes entered a zero register.
  using SlicingTables = std::array<std::array<std::uint32_t, 256>, 8>;

  std::uint32_t getLength() const { return itsLength; }
  const std::vector<std::uint8_t>& getPolynomial() const { return itsPolynomial; }

 private:
  // Selects the generator of degree length whose coefficients listed (below x^length) are 1,
  // with its slicing tables.
  void setPolynomial(std::uint32_t length, std::span<const std::uint32_t> ones,
                     const SlicingTables& tables);
  // The remainder of a(x) x^L divided by the generator, a(x) being the low bits of n elements
  // (highest power first); bit j of the result is the coefficient of x^j. onlyBits is set
  // when every element is 0 or 1.
  std::uint32_t remainder(const std::uint8_t* bits, std::size_t n, bool& onlyBits) const;

  std::vector<std::uint8_t> itsPolynomial;  // entry j: coefficient of x^j, L + 1 entries
  std::uint32_t itsLength = 0;              // L, the number of parity bits
  std::uint32_t itsTaps = 0;                // the generator's low L coefficients, reflected
  const SlicingTables* itsTables = nullptr;
};

}  // namespace brannoc

#endif  // BRANNOC_KCRCGENERATOR_H
