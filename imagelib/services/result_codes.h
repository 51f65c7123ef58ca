// The two result values of every image export: the message code it returns and the
// status code it writes through pStatus. Inner functions that return these in a
// narrower type return the same negative numbers.
#pragma once

#include <cstdint>

#include "veltro/result_codes.h"

// A message code and status code produced together.
struct ImageResult {
    int64_t msg;
    int64_t status;
};
