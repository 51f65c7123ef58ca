// The SIMD level the codec's kernels run at: the highest the processor has, unless a
// test caps it to check that every level gives the plain path's bytes.
#pragma once

enum class JpgKernelLevel { Plain = 0, Sse2 = 1, Avx2 = 2 };

// The highest level this processor runs.
JpgKernelLevel jpgKernelLevelAvailable();
// Caps the level used (for tests); returns the level now in force.
JpgKernelLevel jpgSetKernelLevel(JpgKernelLevel cap);
JpgKernelLevel jpgKernelLevelInForce();
