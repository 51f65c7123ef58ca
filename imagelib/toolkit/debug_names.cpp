// Debug file names and the '%'-doubling formatters.
#include <cstdarg>
#include <cstdio>
#include <cwchar>

#include "imagelib/services/debug_paths.h"
#include "imagelib/toolkit/debug_output.h"

char* zrDebugFileName(char* buffer, int32_t mode, int32_t number, const char* name)
{
    char file[kDebugPathMax];
    int n;
    switch (mode) {
    case 1: n = std::snprintf(file, sizeof(file), "%s", name ? name : ""); break;
    case 2: n = std::snprintf(file, sizeof(file), "_%s", name ? name : ""); break;
    case 4:
    // Number 7 with the name "a" gives "0007_a".
    case 8: n = std::snprintf(file, sizeof(file), "%04d_%s", number, name ? name : ""); break;
    default: return buffer;
    }
    // snprintf returns the length it needed, so a result of sizeof(file) or more means the name
    // was cut; such a name is dropped, not used shortened.
    if (n < 0 || n >= int(sizeof(file)) || !BuildDebugFilePath(buffer, file, true)) buffer[0] = '\0';
    return buffer;
}

namespace {

// Copies work into destination with every '%' doubled, n places in all.
template <typename Char>
Char* CopyEscaped(Char* destination, int32_t n, const Char* work)
{
    Char* d = destination;
    int32_t left = n;
    // One place is held back for the terminator. With n = 5, "a%b" takes 1 + 2 + 1 places and the
    // terminator fills the fifth.
    for (const Char* s = work; left > 1 && *s; ++s) {
        if (*s == Char('%')) {
            if (left == 2) break;
            *d++ = Char('%');
            *d++ = Char('%');
            left -= 2;
        } else {
            *d++ = *s;
            --left;
        }
    }
    *d = Char(0);
    return destination;
}

}  // namespace

char* zrFormatEscaped(char* destination, int32_t n, const char* format, ...)
{
    if (n <= 0 || !destination) return nullptr;
    char work[256] = {};
    va_list ap;
    va_start(ap, format);
    // The text is cut at 255 characters before the doubling, so a large destination does not
    // lengthen it.
    std::vsnprintf(work, sizeof(work), format, ap);
    va_end(ap);
    return CopyEscaped(destination, n, work);
}

wchar_t* zrFormatEscapedW(wchar_t* destination, int32_t n, const wchar_t* format, ...)
{
    if (n <= 0 || !destination) return nullptr;
    wchar_t work[1024] = {};
    va_list ap;
    va_start(ap, format);
    // A text that does not fit leaves the part that did (the call reports -1).
    std::vswprintf(work, sizeof(work) / sizeof(work[0]), format, ap);
    va_end(ap);
    // A call that runs out of room may leave no terminator, and CopyEscaped reads until it meets
    // one.
    work[1023] = 0;
    return CopyEscaped(destination, n, work);
}
