// The backend's debug facility (see sanei_debug.h).
#include "backend/sanei/sanei_debug.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pelvox/ascii_case.h"

int sanei_debug_pelvox_adv = 0;

namespace {

// Whether descriptor 2 was open when the debug level was read. A front end that had
// closed it may open its page file there; the messages then go nowhere.
bool StandardErrorOpenNow()
{
    return fcntl(STDERR_FILENO, F_GETFD) >= 0;
}

bool& StandardErrorOpenAtStart()
{
    static bool open = StandardErrorOpenNow();
    return open;
}

}  // namespace

void sanei_init_debug(const char* backend, int* level_var)
{
    std::string name = "SANE_DEBUG_";
    for (const char* p = backend; *p; ++p)
        name += AsciiUpper(*p);
    *level_var = 0;
    StandardErrorOpenAtStart() = StandardErrorOpenNow();
    const char* value = std::getenv(name.c_str());
    if (!value)
        return;
    char* end = nullptr;
    long level = std::strtol(value, &end, 10);
    if (end != value && level > 0 && level <= 0xFFFF)
        *level_var = static_cast<int>(level);
}

void sanei_debug_msg(int level, int max_level, const char* backend, const char* fmt,
                     va_list ap)
{
    if (level > max_level || !StandardErrorOpenAtStart())
        return;
    // One write per message, so lines of other threads do not interleave mid-line.
    char text[2048];
    int used = std::snprintf(text, sizeof text, "[%s] ", backend);
    std::vsnprintf(text + used, sizeof text - used, fmt, ap);
    std::fputs(text, stderr);
}

void sanei_debug_pelvox_adv_call(int level, const char* fmt, ...)
{
    if (level > sanei_debug_pelvox_adv)
        return;
    va_list ap;
    va_start(ap, fmt);
    sanei_debug_msg(level, sanei_debug_pelvox_adv, "pelvox_adv", fmt, ap);
    va_end(ap);
}
