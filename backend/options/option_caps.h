// Switching an option's capabilities: handlers activate options and make them
// settable or read-only as other options change.
#pragma once

#include <sane/sane.h>

inline void SetOptionActive(SANE_Option_Descriptor& opt, bool active)
{
    if (active)
        opt.cap &= ~SANE_CAP_INACTIVE;
    else
        opt.cap |= SANE_CAP_INACTIVE;
}

inline void SetOptionSettable(SANE_Option_Descriptor& opt, bool settable)
{
    if (settable)
        opt.cap |= SANE_CAP_SOFT_SELECT;
    else
        opt.cap &= ~SANE_CAP_SOFT_SELECT;
}

inline bool OptionActive(const SANE_Option_Descriptor& opt)
{
    return !(opt.cap & SANE_CAP_INACTIVE);
}

inline bool OptionSettable(const SANE_Option_Descriptor& opt)
{
    return (opt.cap & SANE_CAP_SOFT_SELECT) != 0;
}
