// The backend's debug facility (see sanei_debug.h).
#include "backend/sanei/sanei_debug.h"
#include "pelvox/ascii_case.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

int sanei_debug_pelvox_adv = 0;

namespace {

// What descriptor 2 was when the debug level was read: the messages go there only while
// it still is. A front end that closed its stderr may have opened its page file on 2.
struct StandardError {
    bool open = false;
    dev_t device = 0;
    ino_t inode = 0;
};

StandardError StandardErrorNow()
{
    struct stat st;
    if (fstat(STDERR_FILENO, &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino};
}

StandardError& StandardErrorAtStart()
{
    static StandardError at = StandardErrorNow();
    return at;
}

bool StandardErrorUnchanged()
{
    const StandardError& at = StandardErrorAtStart();
    const StandardError now = StandardErrorNow();
    return at.open && now.open && at.device == now.device && at.inode == now.inode;
}

}  // namespace

void sanei_init_debug(const char* backend, int* level_var)
{
    std::string name = "SANE_DEBUG_";
    for (const char* p = backend; *p; ++p)
        name += AsciiUpper(*p);
    *level_var = 0;
    StandardErrorAtStart() = StandardErrorNow();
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
    if (level > max_level || !StandardErrorUnchanged())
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
