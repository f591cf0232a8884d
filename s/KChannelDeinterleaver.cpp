// KChannelDeinterleaver: the channel interleaver of TS 36.212 5.2.2.8 undone on the decoder
// side, with the demultiplexing of ACK, RI and the CQI-and-data stream. Its lines report
// under the shared-channel decoder's source name, whose operation it carries out.
#include "KChannelDeinterleaver.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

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

// The interleaver matrix: R'mux rows, Cmux columns, Qm soft values a cell, and which cells the
// ACK and RI symbols took (kept apart from the soft values, so that any 32-bit input value is a
// soft value and nothing else).
struct Matrix {
  std::uint32_t rows;
  std::uint32_t columns;
  std::uint32_t Qm;
  std::vector<std::uint8_t>& marks;

  // The transmitter read the matrix out column by column, each cell's Qm bits in order: the
  // cell in row r, column c starts at input index (c * R + r) * Qm.
  std::size_t cellStart(std::uint32_t r, std::uint32_t c) const {
    return (std::size_t{c} * rows + r) * Qm;
  }
  std::uint8_t& mark(std::uint32_t r, std::uint32_t c) {
    return marks[std::size_t{r} * columns + c];
  }
};

// One control field: its columns by cyclic prefix, its cell mark and its refusal lines.
struct ControlField {
  const std::uint32_t (&columns)[2][4];
  CellMark mark;
  unsigned multipleLine;
  std::string_view multipleText;
  unsigned fitLine;
  std::string_view fitText;
};

constexpr ControlField kAckField{kACKColumns, kAckCell,
                                 998,         "ACK Q must be a multiple of Qm",
                                 999,         "ACK Q must less than 4 columns worth"};
constexpr ControlField kRiField{kRIColumns, kRiCell,
                                1025,       "RI Q must be a multiple of Qm",
                                1027,       "RI Q must less than 4 columns worth"};

// The Q soft values of a control field out of their cells (at most four columns' worth), the
// cells marked.
bool takeField(const KChannelDeinterleaver::SoftValues& input, Matrix& m, const ControlField& field,
               std::uint32_t cp, std::uint32_t Q, KChannelDeinterleaver::SoftValues& out) {
  if (Q % m.Qm != 0) {
    errorLineSource(kSource, field.multipleLine, field.multipleText);
    return false;
  }
  if (Q / m.Qm > std::uint64_t{4} * m.rows) {
    errorLineSource(kSource, field.fitLine, field.fitText);
    return false;
  }
  out.assign(Q, 0);
  for (std::uint32_t i = 0; i < Q / m.Qm; ++i) {
    const ControlCell cell = controlCell(field.columns[cp], m.rows, i);
    const std::size_t start = m.cellStart(cell.row, cell.column);
    std::copy(input.begin() + start, input.begin() + start + m.Qm, out.begin() + i * m.Qm);
    m.mark(cell.row, cell.column) = field.mark;
  }
  return true;
}

// Row by row into the CQI-and-data stream of size soft values: RI cells are left out (data and
// CQI were placed around them), ACK cells stay as zeros (the ACK symbols punctured data or CQI
// there).
bool readRows(const KChannelDeinterleaver::SoftValues& input, Matrix& m, std::size_t size,
              KChannelDeinterleaver::SoftValues& cqiData) {
  cqiData.assign(size, 0);
  std::size_t j = 0;
  for (std::uint32_t r = 0; r < m.rows; ++r) {
    for (std::uint32_t c = 0; c < m.columns; ++c) {
      const std::uint8_t mark = m.mark(r, c);
      if (mark == kRiCell) {
        continue;
      }
      if (j + m.Qm > size) {
        errorLineSource(kSource, 1071, "Tried to read outside of CQI-Data array");
        return false;
      }
      if (mark == kDataCell) {
        const std::size_t start = m.cellStart(r, c);
        std::copy(input.begin() + start, input.begin() + start + m.Qm, cqiData.begin() + j);
      }
      j += m.Qm;
    }
  }
  if (j != size) {
    errorLineSource(kSource, 1077, "CQI-Data array must fill spare bits exactly, j=", j,
                    " size=", size);
    return false;
  }
  return true;
}

}  // namespace

bool KChannelDeinterleaver::deinterleave(const SoftValues& input, const rateMatchParams& params,
                                         std::uint32_t columns, SoftValues& cqiData, SoftValues& ri,
                                         SoftValues& ack) {
  const std::uint32_t H = params.totalBits;
  const std::uint32_t Qm = params.Qm;
  if (Qm == 0 || H % Qm != 0) {
    errorLineSource(kSource, 948, "H must be a multiple of Qm");
    return false;
  }
  const std::uint32_t symbols = H / Qm;
  if (columns == 0 || symbols % columns != 0) {
    errorLineSource(kSource, 963, "H''*Qm must be a multiple of Cmux");
    return false;
  }
  Matrix m{symbols / columns, columns, Qm, itsCellMarks};
  itsNumRows = m.rows;
  if (input.size() != H) {
    errorLineSource(kSource, 977, "Input Data size must equal R*C");
    return false;
  }
  m.marks.assign(symbols, kDataCell);
  const std::uint32_t cp = params.cpType != 0 ? 1 : 0;
  return takeField(input, m, kAckField, cp, params.ackQ, ack) &&
         takeField(input, m, kRiField, cp, params.riQ, ri) &&
         readRows(input, m, H - params.riQ, cqiData);
}

}  // namespace brannoc
