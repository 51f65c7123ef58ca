// The stamp of a configuration file: its identity, size and change times.
#include "imagelib/services/ini_file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "pelvox/config_file.h"

namespace {

// Turns a file name into a stamp by joining it to the library's directory and calling stat on the
// path. The fields are filled only once every check has passed; a refusal returns the default
// stamp, unreadable but settled.
constexpr int64_t kSettledNs = 1000000000;

}  // namespace

IniFileStamp StampOfIniFile(const char* fileName)
{
    IniFileStamp stamp;
    char dir[kIniTextMax + 1];
    if (!fileName || GetLibraryDirectory(sizeof(dir), dir) == 0) return stamp;
    const size_t len = std::strlen(dir);
    char path[kDebugPathMax];
    const int n = std::snprintf(path, sizeof(path), "%s%s%s", dir, dir[len - 1] == '/' ? "" : "/", fileName);
    struct stat st {};
    if (n <= 0 || n >= int(sizeof(path)) || stat(path, &st) != 0 || !S_ISREG(st.st_mode) ||
        uint64_t(st.st_size) > kConfigFileMaxBytes)
        return stamp;
    stamp.readable = true;
    stamp.device = uint64_t(st.st_dev);
    stamp.inode = uint64_t(st.st_ino);
    stamp.size = uint64_t(st.st_size);
    stamp.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The later of the two times counts. A change 0.4 s ago gives 400000000, which is not settled,
    // while one 1.5 s ago is. A time ahead of the clock gives a negative age and is not settled
    // either.
    stamp.settled = nowNs - std::max(stamp.modifiedNs, stamp.changedNs) > kSettledNs;
    return stamp;
}
