// KChannelDeinterleaver: puts the H soft values of one PUSCH transmission back into the
// channel-interleaver matrix of R'mux rows and Cmux columns (TS 36.212 5.2.2.8 undone), takes
// the ACK and RI symbols out of their columns and reads the rest row by row into the
// CQI-and-data stream (ACK positions as 0, RI positions left out).
#ifndef BRANNOC_KCHANNELDEINTERLEAVER_H
#define BRANNOC_KCHANNELDEINTERLEAVER_H

#include <cstdint>
#include <span>
#include <vector>

#include "rateMatchParams.h"

namespace brannoc {

class KChannelDeinterleaver {
 public:
  using SoftValues = std::vector<std::int32_t>;

  // params gives H (totalBits), Qm, the cyclic prefix and the ACK and RI soft-value counts;
  // columns is Cmux. False, after one line, when the sizes do not make a matrix that holds
  // the ACK and RI fields.
  bool deinterleave(std::span<const std::int32_t> input, const rateMatchParams& params,
                    std::uint32_t columns, SoftValues& cqiData, SoftValues& ri, SoftValues& ack);
  // R'mux of the last deinterleave that got as far as the matrix (for the control register).
  std::uint32_t getNumRows() const { return itsNumRows; }

  // Maps the cells again on every call (the map is otherwise kept while the geometry
  // repeats), for tests.
  void useReferencePath(bool reference) { itsReferencePath = reference; }

 private:
  // The geometry a cell map was made for: rows, columns, Qm, cyclic prefix, ACK and RI symbols.
  struct CellKey {
    std::uint32_t R, Cmux, Qm, cp, ackSymbols, riSymbols;
    bool operator==(const CellKey&) const = default;
  };
  static constexpr std::uint32_t kPunctured = 0xFFFFFFFFU;  // an ACK cell: zeros
  // The input index of every cell of the CQI-and-data stream, row by row (RI cells left
  // out), kept while the geometry repeats; false, after one line, when the cells do not fill
  // the stream exactly.
  bool mapCells(std::uint32_t R, std::uint32_t Cmux, std::uint32_t Qm, std::uint32_t cp,
                std::uint32_t ackSymbols, std::uint32_t riSymbols);
  template <std::uint32_t Qm>
  void copyCells(const std::int32_t* input, std::int32_t* out) const;

  std::uint32_t itsNumRows = 0;
  std::vector<std::uint8_t> itsCellMarks;  // which cells the ACK and RI symbols took
  std::vector<std::uint32_t> itsCells;
  CellKey itsCellKey{};
  bool itsCellsValid = false;
  bool itsReferencePath = false;
};

}  // namespace brannoc

#endif  // BRANNOC_KCHANNELDEINTERLEAVER_H
