// Loops written for the compiler to vectorize get a copy for each wider
// vector unit, picked when the library loads: x86-64's baseline has SSE2
// alone, which cannot spread a row of three-byte pixels over vector lanes.
#pragma once

#if defined(__x86_64__) && defined(__ELF__)
#define FX_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define FX_VECTOR_CLONES
#endif
