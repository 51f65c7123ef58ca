// The process-wide debug word and debug directory, and the helpers that set them.
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cstring>
#include <vector>

#include "imagelib/services/logger.h"

namespace {

struct DebugSettings {
    uint32_t word = 0;
    char path[kDebugPathMax] = "";
    bool pathValid = true;  // false after a directory that did not fit: nothing is written
};

DebugSettings& Settings()
{
    static DebugSettings settings;
    return settings;
}

bool NamesSomething(const char* path)
{
    struct stat st;
    return path[0] != '\0' && stat(path, &st) == 0;
}

}  // namespace

uint32_t GetDebugLevel() { return Settings().word; }

void SetDebugLevel(uint32_t word) { Settings().word = word; }

const char* GetDebugPath() { return Settings().pathValid ? Settings().path : nullptr; }

bool SetDebugPath(const char* path)
{
    DebugSettings& s = Settings();
    size_t len = path ? std::strlen(path) : 0;
    if (!path || len >= sizeof(s.path)) {
        s.path[0] = '\0';
        s.pathValid = false;
        return false;
    }
    std::memcpy(s.path, path, len + 1);
    s.pathValid = true;
    return true;
}

void SetFixedFolder(const char* path)
{
    if (path && !SetDebugPath(path)) return;
    DebugSettings& s = Settings();
    if (!s.pathValid || NamesSomething(s.path)) return;
    char cwd[512];
    SetDebugPath(getcwd(cwd, sizeof(cwd)) ? cwd : "");
}

void DebugVarInitilize(uint32_t word, const char* path)
{
    SetDebugLevel(word);
    SetFixedFolder(path);
}

void GetHomeDirectory(char* buffer, int size)
{
    static char kept[kDebugPathMax] = "";
    if (!buffer || size <= 0) return;
    buffer[0] = '\0';
    if (kept[0] == '\0') {
        uid_t uid = getuid();
        if (uid == 0) return;
        long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> scratch(hint > 0 ? size_t(hint) : 16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) != 0 || !found ||
            !found->pw_dir || std::strlen(found->pw_dir) >= sizeof(kept))
            return;
        std::strcpy(kept, found->pw_dir);
    }
    if (std::strlen(kept) < size_t(size)) std::strcpy(buffer, kept);
}
