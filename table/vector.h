// The x86 vector code of the table library, under one rule. SSE2 code is compiled
// where the target has SSE2 (every x86-64, a 32-bit x86 build that asks for it) and
// runs on every processor of the target. AVX2 code is compiled on x86-64 with the GNU
// compilers, function by function with TABLE_AVX2_CODE, in the sources that
// table/CMakeLists.txt lists as AVX2 sources (which sees to Windows' stack alignment
// for them), and runs only where the processor probe (table/cpu_x86.h) says so. The
// build asks this header too, and compiles the sources of a kind only where its macro
// is set.
#pragma once

#if defined(__SSE2__)
#define TABLE_HAS_SSE2 1
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#define TABLE_HAS_AVX2 1
#define TABLE_AVX2_CODE [[gnu::target("avx2")]]
#endif
