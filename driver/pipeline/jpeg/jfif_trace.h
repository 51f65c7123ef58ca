// Trace lines of the JFIF writer: "[module:line] function text" at driver log level 1.
#pragma once

#include "driver/support/debug_log.h"

#define JFIF_TRACE(fmt, ...) DbgPrintf(1, "[%s:%d] %s " fmt, "QVJFIF", __LINE__, __func__, ##__VA_ARGS__)
