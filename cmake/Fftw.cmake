# FFTW 3 (double precision) for the SC-FDMA chain and fading channels, from Debian's
# libfftw3-dev (libfftw3-dev:i386 for the 32-bit build). BRANNOC_FFTW_FOUND says whether
# it was found for this build's architecture; without it the fading path is left out.
find_path(FFTW3_INCLUDE_DIRS fftw3.h)
find_library(FFTW3_LINK_LIBRARIES fftw3)
set(BRANNOC_FFTW_FOUND OFF)
if(FFTW3_INCLUDE_DIRS AND FFTW3_LINK_LIBRARIES)
  set(BRANNOC_FFTW_FOUND ON)
else()
  message(STATUS "fading channels left out: FFTW 3 not found for this architecture")
endif()
