#pragma once

// Marks a function to be compiled twice, for AVX2 and for any x86-64; the loader picks one when the
// program starts (an ifunc). Not under ThreadSanitizer: the loader runs the picker before the
// sanitizer's runtime is up, and the program would crash before main.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELINTA_NO_CPU_CLONES
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VELINTA_NO_CPU_CLONES
#endif

#if defined(VELINTA_NO_CPU_CLONES)
#define VELINTA_AVX2_CLONES
#else
#define VELINTA_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
