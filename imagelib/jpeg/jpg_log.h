// Log lines of the codec: errors at the export level, traces of the job layer and of
// the inner functions, each with the "[file:line] function " head of the library.
#pragma once

#include "imagelib/services/logger.h"

#define JPG_LOG(level, fmt, ...) MDBG(level, "", "", "[%s:%d] %s " fmt, VELTRO_HERE, ##__VA_ARGS__)
#define JPG_LOG_ERROR(fmt, ...) JPG_LOG(kLogExport, fmt, ##__VA_ARGS__)
#define JPG_LOG_STEP(fmt, ...) JPG_LOG(kLogStep, fmt, ##__VA_ARGS__)
#define JPG_LOG_JOB(fmt, ...) JPG_LOG(kLogDetail, fmt, ##__VA_ARGS__)
#define JPG_LOG_INNER(fmt, ...) JPG_LOG(kLogInner, fmt, ##__VA_ARGS__)
