// The processor probe of an x86-64 build: whether the processor and the system run
// the AVX2 path.
#pragma once

// AVX2 with BMI1, BMI2, POPCNT and PCLMULQDQ, and the AVX registers saved by the
// system. The answer is kept: the processor is asked once.
bool cpu_runs_avx2();
