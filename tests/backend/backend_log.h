// What the backend logs while a call runs, at a debug level of the test's choosing.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "backend/sanei/sanei_debug.h"

// Runs call() with SANE_DEBUG_PELVOX_ADV at `level` and returns what the backend wrote to
// standard error meanwhile; the level is restored after.
template <typename Call>
std::string BackendLogOf(Call call, int level = 1)
{
    const int saved = sanei_debug_pelvox_adv;
    sanei_debug_pelvox_adv = level;
    testing::internal::CaptureStderr();
    call();
    const std::string log = testing::internal::GetCapturedStderr();
    sanei_debug_pelvox_adv = saved;
    return log;
}
