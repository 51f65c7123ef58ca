// Trace lines shared by the clean-up tools: "[file:line] routine ..." at a depth level.
#pragma once

#include "imagelib/services/logger.h"

constexpr uint32_t kLogCleanupEntry = 0x80000002;   // entries of the front ends
constexpr uint32_t kLogCleanupWorker = 0x80000003;  // workers and dispatchers
constexpr uint32_t kLogCleanupKernel = 0x80000004;  // kernels, convolution, conversions
constexpr uint32_t kLogCleanupCommon = 0x80000006;  // channel sequence and positions

#define CLEANUP_IN(level) MDBG(level, "", "", "[%s:%d] %s In\n", VELTRO_HERE)
#define CLEANUP_OUT(level, code) \
    MDBG(level, "", "", "[%s:%d] %s MSGOut: %d\n", VELTRO_HERE, static_cast<int>(code))
#define CLEANUP_ERROR(text) MDBG(kLogExport, "", "", "[%s:%d] %s Error!!" text "\n", VELTRO_HERE)
