#pragma once

// Which form of the family's hand-vectorised code a build compiles. Every x86-64 vector path
// has a plain C++ twin with the same operations in the same order; the twins are what other
// processors get, and what a build with MAVELO_PORTABLE_DSP (the CMake option) uses
// everywhere, so that the plain forms are built and tested on this machine too.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && ! defined(MAVELO_PORTABLE_DSP)
 #define MAVELO_X86_VECTORS 1
#else
 #define MAVELO_X86_VECTORS 0
#endif

// Run-time selection of AVX2 / FMA kernels (GCC and Clang on x86 only).
#if MAVELO_X86_VECTORS && defined(__GNUC__)
 #define MAVELO_X86_DISPATCH 1
#else
 #define MAVELO_X86_DISPATCH 0
#endif

namespace mavelo
{
// Whether this processor runs the AVX2 kernels (false wherever they are not built). A build with
// MAVELO_X86_NO_AVX2 defined pins the SSE2 forms, to measure and test them on a processor that
// has AVX2.
inline bool processorHasAvx2() noexcept
{
#if MAVELO_X86_DISPATCH && ! defined(MAVELO_X86_NO_AVX2)
    __builtin_cpu_init(); // it may run before the library's own constructor does
    return __builtin_cpu_supports ("avx2") != 0;
#else
    return false;
#endif
}

// The same for the kernels that also use fused multiply-adds.
inline bool processorHasAvx2AndFma() noexcept
{
#if MAVELO_X86_DISPATCH && ! defined(MAVELO_X86_NO_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}
} // namespace mavelo
