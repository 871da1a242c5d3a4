// The x86 vector code of the table library, all of it in table/parse/ and under one
// rule, one macro a kind: the parser's block paths besides the scalar one, and the
// steps of colmerge2's compare of file 2's bytes (same_bytes.cpp). SSE2 code is
// compiled where the target has SSE2 and runs on every processor of the target. AVX2
// code is compiled on x86-64 with the GNU compilers, function by function with
// PARSE_AVX2_CODE, in the sources that table/CMakeLists.txt lists as AVX2 sources
// (where it sees to Windows' stack alignment), and runs only where the processor
// probe (cpu_x86.h) says so. The build asks this header too, and compiles the sources
// of a kind only where its macro is set.
#pragma once

// SSE2: every x86-64 processor, and a 32-bit x86 build that asks for it.
#if defined(__SSE2__)
#define PARSE_HAS_SSE2 1
#endif
// AVX2 with BMI1, BMI2, POPCNT and PCLMULQDQ: x86-64 only.
#if defined(__GNUC__) && defined(__x86_64__)
#define PARSE_HAS_AVX2 1
#define PARSE_AVX2_CODE [[gnu::target("avx2,bmi,bmi2,popcnt,pclmul")]]
#endif
