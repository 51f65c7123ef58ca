// Whether a JPEG page must be decoded before it is handed on (see scan_parameter.h).
#include "backend/options/scan_resolution.h"
#include "backend/sane/scan_parameter.h"

int ScanSettingNeedJpegDecode(const Qorvane_Scanner* s)
{
    // Lineart is made from the decoded gray page; a resolution under the scanner's
    // minimum is scanned at the minimum and reduced afterwards, which needs pixels too.
    if (s->c_mode != QV_GRAYSCALE && s->c_mode != QV_TRUECOLOR) return 1;
    const long asked = s->val[OPT_RESOLUTION].w;
    return RequestedResolution(*s, asked) != asked ? 1 : 0;
}
