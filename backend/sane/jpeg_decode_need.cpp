// Whether a JPEG page must be decoded before it is handed on (see scan_parameter.h).
#include "backend/backend_globals.h"
#include "backend/sane/scan_parameter.h"

int ScanSettingNeedJpegDecode(const Qorvane_Scanner* s)
{
    // Lineart is made from the decoded gray page; a resolution under the scanner's
    // minimum is scanned at the minimum and reduced afterwards, which needs pixels too.
    if (s->c_mode != QV_GRAYSCALE && s->c_mode != QV_TRUECOLOR) return 1;
    return g_bNewQvApi && s->val[OPT_RESOLUTION].w < static_cast<SANE_Word>(s->newAbility.MinimumRes) ? 1 : 0;
}
