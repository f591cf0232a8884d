// Force-included into the vectorised decoder of the 32-bit build (corvane/CMakeLists.txt):
// Highway's AVX-512 code calls BZHI on 64-bit masks, whose intrinsic the compiler offers in
// 64-bit mode only. This is the same operation in plain integer code: the bits of x below
// the index in n's low byte, or x whole when that index is 64 or more.
#ifndef CORVANE_HIGHWAY32_H
#define CORVANE_HIGHWAY32_H

#if defined(__i386__)
static inline unsigned long long _bzhi_u64(unsigned long long x, unsigned int n) {
  n &= 0xFFu;
  return n >= 64 ? x : (x & ((1ull << n) - 1));
}
#endif

#endif  // CORVANE_HIGHWAY32_H
