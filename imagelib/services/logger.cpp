// MDBG: the library's text log. Each message opens, writes and closes its file. A log
// file is checked for size and stamped with a start time at its first message in the
// process; the names seen so far are kept in a list of 50.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "imagelib/services/logger.h"
#include "imagelib/services/debug_paths.h"
#include "pelvox/trusted_file.h"

namespace {

constexpr int kMaxLogNames = 50;
constexpr size_t kMaxLogNameLength = 49;
constexpr long long kLogSizeLimit = 0x10000000;

struct LogNameList {
    char nameList[kMaxLogNames][kMaxLogNameLength + 1] = {};
    int numName = 0;
    int preIndex = 0;
};

LogNameList& Names()
{
    static LogNameList list;
    return list;
}

// Finds or lists the name. Returns -1 when the list is full, else sets seenBefore.
int LookUpName(const char* name, bool& seenBefore)
{
    LogNameList& l = Names();
    seenBefore = true;
    if (l.numName > 0 && std::strcmp(l.nameList[l.preIndex], name) == 0) return l.preIndex;
    for (int i = 0; i < l.numName; ++i) {
        if (std::strcmp(l.nameList[i], name) == 0) {
            l.preIndex = i;
            return i;
        }
    }
    if (l.numName >= kMaxLogNames) return -1;
    seenBefore = false;
    std::strcpy(l.nameList[l.numName], name);
    l.preIndex = l.numName;
    return l.numName++;
}

void StampFirstUse(FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && st.st_size > kLogSizeLimit && ftruncate(fileno(file), 0) == 0)
        std::fputs("Delete the previous log data.\n", file);
    std::time_t now = std::time(nullptr);
    struct tm local;
    char stamp[64] = "\n";
    if (localtime_r(&now, &local)) asctime_r(&local, stamp);
    std::fputs("\n", file);
    std::fprintf(file, "Start time:\t%s\n", stamp);
}

}  // namespace

bool LogLevelAllows(uint32_t level)
{
    uint32_t word = GetDebugLevel();
    if (word == 0) return false;
    if ((word & kDebugLevelMask) >= (level & kDebugLevelMask)) return true;
    return (word & kDebugTrace) && (level & kDebugTrace);
}

void MDBG(uint32_t level, const char* logName, const char* prefix, const char* format, ...)
{
    if (!logName) logName = "";
    if (std::strlen(logName) > kMaxLogNameLength || !LogLevelAllows(level)) return;
    bool seenBefore = false;
    if (LookUpName(logName, seenBefore) < 0) return;

    char path[kDebugPathMax];
    if (!BuildDebugFilePath(path, logName[0] ? logName : "DebugLog.Log", false)) return;
    // The debug directory may be a shared folder: only a trusted file is written.
    FILE* file = OpenTrustedStream(path, false);
    if (!file) return;
    if (!seenBefore) StampFirstUse(file);
    if (prefix) std::fputs(prefix, file);
    if (format) {
        va_list args;
        va_start(args, format);
        std::vfprintf(file, format, args);
        va_end(args);
    }
    std::fclose(file);
}
