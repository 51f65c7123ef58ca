// Bounded joining of the debug directory and a file name.
#include <cstdio>
#include <cstring>

#include "imagelib/services/debug_paths.h"
#include "imagelib/services/logger.h"

bool BuildDebugFilePath(char* out, const char* name, bool slashOnlyIfMissing)
{
    out[0] = '\0';
    const char* dir = GetDebugPath();
    // A relative or empty directory would be the front end's working directory.
    if (!dir || dir[0] != '/' || !name) return false;
    size_t len = std::strlen(dir);
    bool slash = len > 0 && !(slashOnlyIfMissing && dir[len - 1] == '/');
    int n = std::snprintf(out, kDebugPathMax, "%s%s%s", dir, slash ? "/" : "", name);
    if (n < 0 || n >= kDebugPathMax) {
        out[0] = '\0';
        return false;
    }
    return true;
}
