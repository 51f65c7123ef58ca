// Log lines of the dynamic-threshold engine: level 1, default log file, each line
// headed "%d:[%s:%d]" with 0, the source file and the line.
#pragma once
#include "imagelib/services/logger.h"

#define ORVEL_LOG(format, ...) \
    MDBG(kLogPlain, "", "", format, 0, VeltroSourceName(__FILE__), __LINE__, ##__VA_ARGS__)
