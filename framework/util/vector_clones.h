// Loops written for the compiler to vectorize get a copy for each wider
// vector unit, picked when the library loads: x86-64's baseline has SSE2
// alone, which cannot spread a row of three-byte pixels over vector lanes.
#pragma once

// The copy is picked by code that runs before ThreadSanitizer's runtime is
// up when the loops are linked into a program: a thread-checking build goes
// without the copies.
#if defined(__SANITIZE_THREAD__)
#define FX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FX_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__ELF__) && !defined(FX_THREAD_SANITIZER)
#define FX_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define FX_VECTOR_CLONES
#endif
