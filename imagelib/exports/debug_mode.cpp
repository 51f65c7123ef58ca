// SetDebugMode: the caller's debug word and directory.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

extern "C" int64_t SetDebugMode(uint32_t level, const char* path)
{
    if (!path) return SS_BITSUNSUPPORTED;
    uint32_t old = GetDebugLevel();
    SetDebugLevel(level);
    size_t len = std::strlen(path);
    if (len == 0) {
        char directory[512];
        GetLibraryDirectory(sizeof(directory), directory);
        SetDebugPath(directory);
    } else {
        // A path that does not fit leaves no debug directory: nothing is written.
        char directory[kDebugPathMax];
        int n = std::snprintf(directory, sizeof(directory), "%s%s", path,
                              path[len - 1] == '/' ? "" : "/");
        bool fits = n > 0 && n < int(sizeof(directory));
        SetDebugPath(fits ? directory : nullptr);
        // The folder will hold page images: only its owner may read it.
        if (fits && level != 0) mkdir(directory, 0700);
    }
    if (old == 0) {
        LogLocationLine();
        LogVersionLine();
    }
    return 0;
}
