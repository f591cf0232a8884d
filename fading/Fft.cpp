// FFTW 3 plans of one size, made under a lock.
#include "fading/Fft.h"

#include <fftw3.h>

#include <mutex>
#include <vector>

namespace brannoc::fading {

namespace {

// FFTW's planner keeps state of its own; this lock serialises every call into it.
std::mutex& plannerLock() {
  // A function-local static is built once, on first use, even when threads race to it.
  static std::mutex lock;
  return lock;
}

// std::complex<double> has the layout of double[2], as fftw_complex does. The const_cast lets
// const inputs pass FFTW's non-const parameters.
fftw_complex* cast(const Complex* p) {
  return reinterpret_cast<fftw_complex*>(const_cast<Complex*>(p));
}

}  // namespace

Fft::~Fft() { release(); }

void Fft::release() {
  // With no plan held, the planner lock is skipped.
  if (itsForward == nullptr && itsBackward == nullptr) return;
  const std::lock_guard<std::mutex> guard(plannerLock());
  if (itsForward != nullptr) fftw_destroy_plan(static_cast<fftw_plan>(itsForward));
  if (itsBackward != nullptr) fftw_destroy_plan(static_cast<fftw_plan>(itsBackward));
  itsForward = itsBackward = nullptr;
  itsSize = 0;
}

bool Fft::plan(std::uint32_t n) {
  // A plan of the same size is kept, so repeated configure calls cost nothing.
  if (n == itsSize && itsForward != nullptr) return true;
  release();
  if (n == 0 || n > 65536) return false;
  // These arrays exist only for planning. Being distinct, they make out-of-place plans, so forward
  // and backward later need different input and output arrays.
  std::vector<Complex> a(n), b(n);
  const unsigned flags = FFTW_ESTIMATE | FFTW_UNALIGNED;
  const int size = static_cast<int>(n);
  {
    const std::lock_guard<std::mutex> guard(plannerLock());
    itsForward = fftw_plan_dft_1d(size, cast(a.data()), cast(b.data()), FFTW_FORWARD, flags);
    itsBackward = fftw_plan_dft_1d(size, cast(a.data()), cast(b.data()), FFTW_BACKWARD, flags);
  }
  // If only one plan was made, release destroys it and resets itsSize to 0.
  if (itsForward == nullptr || itsBackward == nullptr) {
    release();
    return false;
  }
  itsSize = n;
  return true;
}

// Execution takes no lock: only the planner is serialised.
void Fft::forward(const Complex* in, Complex* out) const {
  fftw_execute_dft(static_cast<fftw_plan>(itsForward), cast(in), cast(out));
}

void Fft::backward(const Complex* in, Complex* out) const {
  fftw_execute_dft(static_cast<fftw_plan>(itsBackward), cast(in), cast(out));
}

}  // namespace brannoc::fading
