#!/bin/sh
# Runs a 32-bit (i386) program of the contract build: directly where the kernel runs 32-bit
# programs, under qemu-i386 where it cannot (some virtual machines have no ia32 emulation).
# The probe is the i386 dynamic loader, which every such program needs: where the kernel
# runs it, it runs the program too. BRANNOC_RUN32=qemu runs the program emulated all the same
# (qemu-i386 offers its own instruction sets: up to AVX2, no AVX-512).
if [ "${BRANNOC_RUN32:-}" != qemu ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
  exec "$@"
fi
if command -v qemu-i386 >/dev/null 2>&1; then
  exec qemu-i386 "$@"
fi
exec "$@"
