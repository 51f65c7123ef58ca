// Pattern matching and removal of old files inside one folder.
#include "imagelib/services/old_file_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "imagelib/services/logger.h"
#include "pelvox/kept_descriptor.h"

namespace {

// Removes aged files by listing a folder and testing the name of each entry, then its type and
// age. DeleteOldFiles passes the current time to DeleteOldFilesAt, which splits the pattern and
// opens the folder once. The age check and the removal both go through that descriptor, so they
// stay in the same folder even if its path changes meanwhile.
constexpr uint32_t kPatternMax = 1000;

// Days since year 0 on a calendar of 360-day years and 30-day months.
int64_t CoarseDay(time_t t)
{
    struct tm parts;
    if (!gmtime_r(&t, &parts)) return 0;
    // Differences are approximate: 28 February to 1 March gives 61 - 58 = 3 days, 31 January to 1
    // February gives 0.
    return (int64_t(parts.tm_year) + 1900) * 360 + int64_t(parts.tm_mon) * 30 + parts.tm_mday;
}

bool MatchesAt(const char* pattern, const char* part)
{
    // The classic two-pointer glob walk: on a mismatch, let the last star take one more
    // character.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*part) {
        if (*pattern == '*') {
            star = pattern++;
            resume = part;
        } else if (*pattern == *part) {
            ++pattern;
            ++part;
        } else if (star) {
            // For "*ab" on "aab" the star first takes nothing and 'b' fails on the second 'a'; the
            // star then takes one character and "ab" matches the rest.
            pattern = star + 1;
            part = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool IsOldRegularFile(int dirFd, const char* name, time_t now, int32_t days)
{
    struct stat st;
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    // With days 0 a file changed today already qualifies.
    return CoarseDay(now) - CoarseDay(st.st_mtime) >= days;
}

}  // namespace

int32_t MatchWildcard(const char* pattern, const char* part)
{
    if (!pattern || !part) return 0;
    return MatchesAt(pattern, part) ? 1 : 0;
}

int32_t MatchFileName(const char* pattern, const char* name)
{
    if (!pattern || !name) return 0;
    // Splitting at the first dot means "*.gz" refuses "log.tar.gz", since "gz" is compared with
    // "tar.gz".
    const char* patternDot = std::strchr(pattern, '.');
    const char* nameDot = std::strchr(name, '.');
    if (!patternDot || !nameDot) return 0;
    const std::string patternStem(pattern, size_t(patternDot - pattern));
    const std::string nameStem(name, size_t(nameDot - name));
    return MatchWildcard(patternStem.c_str(), nameStem.c_str()) &&
                   MatchWildcard(patternDot + 1, nameDot + 1)
               ? 1
               : 0;
}

int32_t DeleteOldFilesAt(const char* pathPattern, uint32_t length, int32_t days, time_t now)
{
    if (length > kPatternMax) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Length of filename is too long.\n", VELTRO_HERE);
        return -1;
    }
    if (!pathPattern) return 0;
    const std::string whole(pathPattern, strnlen(pathPattern, length));
    const size_t slash = whole.find_last_of('/');
    // No trailing '/': it would make open() follow a link in the last component.
    std::string folder = slash == std::string::npos ? "." : whole.substr(0, slash);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // A pattern such as "/a.log" leaves nothing before its slash, which means the root folder.
    if (folder.empty()) folder = "/";
    const std::string filePattern = slash == std::string::npos ? whole : whole.substr(slash + 1);
    int dirFd = OpenKept(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (dirFd < 0) return 0;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return 0;
    }
    while (struct dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        // "*.*" also matches "." and "..", which the regular file test then rejects.
        if (MatchFileName(filePattern.c_str(), name) && IsOldRegularFile(dirFd, name, now, days))
            unlinkat(dirFd, name, 0);
    }
    // Closes dirFd as well, which the stream has owned since fdopendir succeeded.
    closedir(dir);
    return 0;
}

int32_t DeleteOldFiles(const char* pathPattern, uint32_t length, int32_t days)
{
    return DeleteOldFilesAt(pathPattern, length, days, time(nullptr));
}
