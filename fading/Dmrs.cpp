// Reference-signal sequences: Zadoff-Chu base sequences and the phase tables.
#include "fading/Dmrs.h"

#include <cmath>
#include <numbers>

namespace brannoc::fading {

namespace {

struct PhaseRow12 {
  int u;
  int phi[12];
};
struct PhaseRow24 {
  int u;
  int phi[24];
};
constexpr PhaseRow12 kPhi12[] = {
#include "tables/dmrs_phi_12.inc"
};
constexpr PhaseRow24 kPhi24[] = {
#include "tables/dmrs_phi_24.inc"
};

bool isPrime(std::uint32_t n) {
  if (n < 2) return false;
  for (std::uint32_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

// 5.5.1.1 with u = 0, v = 0: q = floor(qbar + 1/2), qbar = N_ZC (u + 1) / 31, N_ZC the
// largest prime below M, x_q(m) = exp(-j pi q m (m + 1) / N_ZC), r(n) = x_q(n mod N_ZC).
std::vector<Complex> zadoffChu(std::uint32_t M) {
  std::uint32_t nZc = M - 1;
  while (!isPrime(nZc)) --nZc;
  const std::uint64_t q = static_cast<std::uint64_t>(std::floor(nZc / 31.0 + 0.5));
  std::vector<Complex> r(M);
  for (std::uint32_t n = 0; n < M; ++n) {
    const std::uint64_t m = n % nZc;
    // q m (m + 1) reduced modulo 2 N_ZC keeps the phase argument small and exact.
    const std::uint64_t k = (q * m % (2 * nZc)) * (m + 1) % (2 * nZc);
    r[n] = std::polar(1.0, -std::numbers::pi * static_cast<double>(k) / nZc);
  }
  return r;
}

template <typename Row>
std::vector<Complex> fromPhases(const Row& row) {
  std::vector<Complex> r;
  for (const int phi : row.phi) r.push_back(std::polar(1.0, phi * std::numbers::pi / 4.0));
  return r;
}

}  // namespace

std::vector<Complex> dmrsSequence(std::uint32_t numPrb, std::uint32_t nCs) {
  if (numPrb == 0 || numPrb > 110 || nCs > 11) return {};
  const std::uint32_t M = 12 * numPrb;
  std::vector<Complex> r = numPrb == 1   ? fromPhases(kPhi12[0])
                           : numPrb == 2 ? fromPhases(kPhi24[0])
                                         : zadoffChu(M);
  for (std::uint32_t n = 0; n < M; ++n) {
    r[n] *= std::polar(1.0, 2.0 * std::numbers::pi * nCs * (n % 12) / 12.0);
  }
  return r;
}

}  // namespace brannoc::fading
