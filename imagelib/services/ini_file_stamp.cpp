// The stamp of a configuration file: its identity, size and change times.
#include "imagelib/services/ini_file_stamp.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "pelvox/config_file.h"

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
    return stamp;
}
