// KChannelDeinterleaver: the channel interleaver of TS 36.212 5.2.2.8 undone on the decoder
// side, with the demultiplexing of ACK, RI and the CQI-and-data stream. Its lines report
// under the shared-channel decoder's source name, whose operation it carries out.
#include "KChannelDeinterleaver.h"

#include <algorithm>
#include <cstring>

#include "errorLine.h"

namespace brannoc {

namespace {

constexpr std::string_view kSource = "../s/KLTE_PUSCH_Decoding";

// Column sets of TS 36.212 Tables 5.2.2.8-1 (RI) and 5.2.2.8-2 (HARQ-ACK), by cyclic prefix,
// used in the order j = 0, 3, 2, 1.
constexpr std::uint32_t kRIColumns[2][4] = {{1, 4, 7, 10}, {0, 3, 5, 8}};
constexpr std::uint32_t kACKColumns[2][4] = {{2, 3, 8, 9}, {1, 2, 6, 7}};

enum CellMark : std::uint8_t { kDataCell = 0, kAckCell = 1, kRiCell = 2 };

// The cell of symbol i of an ACK or RI field: from the last row upwards, four columns a row.
struct ControlCell {
  std::uint32_t row;
  std::uint32_t column;
};

ControlCell controlCell(const std::uint32_t (&columns)[4], std::uint32_t rows, std::uint32_t i) {
  return {rows - 1 - i / 4, columns[(3 * i) % 4]};
}

}  // namespace

bool KChannelDeinterleaver::deinterleave(std::span<const std::int32_t> input,
                                         const rateMatchParams& params, std::uint32_t columns,
                                         SoftValues& cqiData, SoftValues& ri, SoftValues& ack) {
  const std::uint32_t H = params.totalBits;
  const std::uint32_t Qm = params.Qm;
  const std::uint32_t Cmux = columns;
  const std::uint32_t cp = params.cpType != 0 ? 1 : 0;
  if (Qm == 0 || H % Qm != 0) {
    errorLineSource(kSource, 948, "H must be a multiple of Qm");
    return false;
  }
  const std::uint32_t symbols = H / Qm;
  if (Cmux == 0 || symbols % Cmux != 0) {
    errorLineSource(kSource, 963, "H''*Qm must be a multiple of Cmux");
    return false;
  }
  const std::uint32_t R = symbols / Cmux;
  itsNumRows = R;
  if (input.size() != H) {
    errorLineSource(kSource, 977, "Input Data size must equal R*C");
    return false;
  }
  // The transmitter read the matrix out column by column, each cell's Qm bits in order: the
  // cell in row r, column c starts at input index (c * R + r) * Qm.
  const auto cellStart = [R, Qm](std::uint32_t r, std::uint32_t c) {
    return (std::size_t{c} * R + r) * Qm;
  };
  const auto takeSymbols = [&](const std::uint32_t(&fieldColumns)[4], std::uint32_t count,
                               SoftValues& out) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const ControlCell cell = controlCell(fieldColumns, R, i);
      const std::size_t start = cellStart(cell.row, cell.column);
      std::copy(input.begin() + start, input.begin() + start + Qm, out.begin() + i * Qm);
    }
  };
  if (params.ackQ % Qm != 0) {
    errorLineSource(kSource, 998, "ACK Q must be a multiple of Qm");
    return false;
  }
  if (params.ackQ > std::uint64_t{4} * R * Qm) {
    errorLineSource(kSource, 999, "ACK Q must less than 4 columns worth");
    return false;
  }
  ack.assign(params.ackQ, 0);
  takeSymbols(kACKColumns[cp], params.ackQ / Qm, ack);
  if (params.riQ % Qm != 0) {
    errorLineSource(kSource, 1025, "RI Q must be a multiple of Qm");
    return false;
  }
  if (params.riQ / Qm > std::uint64_t{4} * R) {
    errorLineSource(kSource, 1027, "RI Q must less than 4 columns worth");
    return false;
  }
  ri.assign(params.riQ, 0);
  takeSymbols(kRIColumns[cp], params.riQ / Qm, ri);
  if (!mapCells(R, Cmux, Qm, cp, params.ackQ / Qm, params.riQ / Qm)) {
    return false;
  }
  const std::size_t size = H - params.riQ;
  cqiData.resize(size);  // every cell is written below
  switch (Qm) {
    case 2:
      copyCells<2>(input.data(), cqiData.data());
      break;
    case 4:
      copyCells<4>(input.data(), cqiData.data());
      break;
    case 6:
      copyCells<6>(input.data(), cqiData.data());
      break;
    default:
      for (std::size_t j = 0; j < itsCells.size(); ++j) {
        const std::uint32_t start = itsCells[j];
        for (std::uint32_t k = 0; k < Qm; ++k) {
          cqiData[j * Qm + k] = start == kPunctured ? 0 : input[start + k];
        }
      }
  }
  return true;
}

template <std::uint32_t Qm>
void KChannelDeinterleaver::copyCells(const std::int32_t* input, std::int32_t* out) const {
  // A fixed-size move per cell (whole vector registers), the rare punctured cell zeroed.
  for (const std::uint32_t start : itsCells) {
    if (start != kPunctured) {
      std::memcpy(out, input + start, Qm * sizeof(std::int32_t));
    } else {
      std::fill_n(out, Qm, 0);
    }
    out += Qm;
  }
}

bool KChannelDeinterleaver::mapCells(std::uint32_t R, std::uint32_t Cmux, std::uint32_t Qm,
                                     std::uint32_t cp, std::uint32_t ackSymbols,
                                     std::uint32_t riSymbols) {
  const CellKey key{R, Cmux, Qm, cp, ackSymbols, riSymbols};
  if (itsCellsValid && !itsReferencePath && key == itsCellKey) {
    return true;
  }
  itsCellsValid = false;
  // Which cells the ACK and RI symbols took. Kept apart from the soft values, so that any
  // 32-bit input value is a soft value and nothing else.
  std::vector<std::uint8_t>& marks = itsCellMarks;
  marks.assign(std::size_t{R} * Cmux, kDataCell);
  const auto markSymbols = [&](const std::uint32_t(&fieldColumns)[4], std::uint32_t count,
                               CellMark mark) {
    for (std::uint32_t i = 0; i < count; ++i) {
      const ControlCell cell = controlCell(fieldColumns, R, i);
      marks[std::size_t{cell.row} * Cmux + cell.column] = mark;
    }
  };
  markSymbols(kACKColumns[cp], ackSymbols, kAckCell);
  markSymbols(kRIColumns[cp], riSymbols, kRiCell);
  // Row by row: RI cells are left out (data and CQI were placed around them), ACK cells
  // stay as zeros (the ACK symbols punctured data or CQI there). The transmitter read the
  // matrix out column by column: the cell in row r, column c starts at (c * R + r) * Qm.
  const std::size_t size = (std::size_t{R} * Cmux - riSymbols) * Qm;
  itsCells.clear();
  std::size_t j = 0;
  for (std::uint32_t r = 0; r < R; ++r) {
    for (std::uint32_t c = 0; c < Cmux; ++c) {
      const std::uint8_t mark = marks[std::size_t{r} * Cmux + c];
      if (mark == kRiCell) {
        continue;
      }
      if (j + Qm > size) {
        errorLineSource(kSource, 1071, "Tried to read outside of CQI-Data array");
        return false;
      }
      itsCells.push_back(mark == kDataCell ? (c * R + r) * Qm : kPunctured);
      j += Qm;
    }
  }
  if (j != size) {
    errorLineSource(kSource, 1077, "CQI-Data array must fill spare bits exactly, j=", j,
                    " size=", size);
    return false;
  }
  itsCellKey = key;
  itsCellsValid = true;
  return true;
}

}  // namespace brannoc
