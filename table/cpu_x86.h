// The processor probe of an x86-64 build: whether the processor and the system run
// AVX2 code (table/vector.h).
#pragma once

// AVX2, and the AVX registers saved by the system. The answer is kept: the processor
// is asked once.
bool cpu_runs_avx2();
