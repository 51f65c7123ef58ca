// iconv behind the toolkit's wide and BIG5 writers.
#include "imagelib/toolkit/text_conversion.h"

#include <iconv.h>

#include "imagelib/toolkit/records.h"

// Runs one iconv pass over the whole input with a descriptor opened and closed inside the call,
// and zero-terminates whatever was converted even when the pass stops early.
int32_t zrConvertText(const char* to, const char* from, const void* in, size_t inBytes, char* out,
                      size_t room)
{
    if (room == 0) return ZR_ERR_ICONV;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return ZR_ERR_ICONVOPEN;
    char* src = const_cast<char*>(static_cast<const char*>(in));
    char* dst = out;
    // One byte is held back for the terminator; room is at least 1 here.
    size_t srcLeft = inBytes, dstLeft = room - 1;
    const size_t done = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    *dst = '\0';
    return done == size_t(-1) ? ZR_ERR_ICONV : ZR_SUCCESS;
}
