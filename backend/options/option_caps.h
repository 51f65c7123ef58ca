// Switching an option's capabilities: handlers activate and deactivate options as
// other options change. Read-only is for good (SANE's rule), so no handler takes
// SANE_CAP_SOFT_SELECT away.
#pragma once

#include <sane/sane.h>

inline void SetOptionActive(SANE_Option_Descriptor& opt, bool active)
{
    if (active)
        opt.cap &= ~SANE_CAP_INACTIVE;
    else
        opt.cap |= SANE_CAP_INACTIVE;
}

inline bool OptionActive(const SANE_Option_Descriptor& opt)
{
    return !(opt.cap & SANE_CAP_INACTIVE);
}

inline bool OptionSettable(const SANE_Option_Descriptor& opt)
{
    return (opt.cap & SANE_CAP_SOFT_SELECT) != 0;
}
