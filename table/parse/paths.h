// The block paths that the target can have besides the scalar one, one macro each.
// The build asks this header too (table/CMakeLists.txt), and compiles a path's files
// only where its macro is set.
#pragma once

// SSE2: every x86-64 processor, and a 32-bit x86 build that asks for it.
#if defined(__SSE2__)
#define PARSE_HAS_SSE2 1
#endif
// AVX2: x86-64 only, compiled function by function with the compiler's target
// attribute, and taken only when the processor probe (cpu_x86.h) says it runs.
#if defined(__GNUC__) && defined(__x86_64__)
#define PARSE_HAS_AVX2 1
#endif
