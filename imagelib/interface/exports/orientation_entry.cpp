// The library is built without its orientation engine: the angle detection reports
// "not supported" and leaves the angle untouched. The engine's own AOMainProc and
// AOAuxProc replace this file.
#include "imagelib/interface/exports/orientation_entry.h"
#include "imagelib/interface/services/result_codes.h"

long AOMainProc(const void*, int64_t*, long, long, long, long, long, long*, long*, long, long, long,
                long, long, long)
{
    return long(SS_NOTSUPPORT);
}

long AOAuxProc() { return 0; }
