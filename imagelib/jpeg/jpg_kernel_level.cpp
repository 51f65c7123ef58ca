// This file contains the choice of the kernels' SIMD level.
#include "imagelib/jpeg/jpg_kernel_level.h"

namespace {

JpgKernelLevel detectLevel()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? JpgKernelLevel::Avx2 : JpgKernelLevel::Sse2;
#else
    return JpgKernelLevel::Plain;
#endif
}

JpgKernelLevel& levelInForce()
{
    // Starts at the detected maximum on first use. The reference lets jpgSetKernelLevel overwrite
    // the value that later dispatches read.
    static JpgKernelLevel level = jpgKernelLevelAvailable();
    return level;
}

}  // namespace

JpgKernelLevel jpgKernelLevelAvailable()
{
    static const JpgKernelLevel available = detectLevel();
    return available;
}

JpgKernelLevel jpgSetKernelLevel(JpgKernelLevel cap)
{
    const JpgKernelLevel available = jpgKernelLevelAvailable();
    // The cap is compared with the processor's level, not the one in force, so a later, higher cap
    // raises the level again.
    levelInForce() = int(cap) < int(available) ? cap : available;
    return levelInForce();
}

JpgKernelLevel jpgKernelLevelInForce()
{
    return levelInForce();
}
