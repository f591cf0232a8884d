// A complex DFT of one size in both directions, on FFTW 3 plans. The plans are made with
// FFTW_ESTIMATE (the same plan on every run, never one chosen by timing) and FFTW_UNALIGNED
// (no codelet that depends on where the arrays lie), so a transform gives the same bits on
// every run, thread and process. FFTW's planner is not thread-safe: plans are made and
// destroyed under one lock; executing a plan on new arrays is thread-safe.
#ifndef BRANNOC_FADING_FFT_H
#define BRANNOC_FADING_FFT_H

#include <complex>
#include <cstdint>

namespace brannoc::fading {

using Complex = std::complex<double>;

class Fft {
 public:
  Fft() = default;
  ~Fft();
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;

  // Plans the transforms of size n (1..65536); false when FFTW refuses.
  bool plan(std::uint32_t n);
  std::uint32_t size() const { return itsSize; }

  // out[k] = sum over i of in[i] e^(-j 2 pi i k / n), unscaled; in and out are different arrays.
  void forward(const Complex* in, Complex* out) const;
  // out[i] = sum over k of in[k] e^(+j 2 pi i k / n), unscaled.
  void backward(const Complex* in, Complex* out) const;

 private:
  void release();

  std::uint32_t itsSize = 0;
  void* itsForward = nullptr;   // fftw_plan
  void* itsBackward = nullptr;  // fftw_plan
};

}  // namespace brannoc::fading

#endif
