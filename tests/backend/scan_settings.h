// Options of a scan set through sane_control_option on an open scanner; each value must
// be taken as it is.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"

inline void SetWordOption(SANE_Handle h, int option, SANE_Word w)
{
    ASSERT_EQ(sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, &w, nullptr),
              SANE_STATUS_GOOD);
}

inline void SetStringOption(SANE_Handle h, int option, const char* text)
{
    char buffer[32] = {};
    std::strncpy(buffer, text, sizeof buffer - 1);
    ASSERT_EQ(sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, buffer, nullptr),
              SANE_STATUS_GOOD);
}

// Mode, source, resolution and an area from the top left corner, in millimetres.
inline void SetScanSettings(SANE_Handle h, const char* mode, const char* source, int dpi,
                            double widthMm, double lengthMm)
{
    SetStringOption(h, OPT_MODE, mode);
    SetStringOption(h, OPT_SOURCE, source);
    SetWordOption(h, OPT_RESOLUTION, dpi);
    SetWordOption(h, OPT_BR_X, SANE_FIX(widthMm));
    SetWordOption(h, OPT_BR_Y, SANE_FIX(lengthMm));
}
