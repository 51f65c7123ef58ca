// The process-wide debug word and debug directory, and the helpers that set them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "imagelib/services/logger.h"
#include "pelvox/trusted_file.h"

namespace {

// Keeps the debug word, the debug directory and the home directory for the whole process in
// function-local statics. DebugVarInitilize sets the word, then the folder through SetFixedFolder,
// which drops a folder DebugFolderProblem objects to. After a drop GetDebugPath returns null until
// a directory that fits is set.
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

struct HomeDirectory {
    char text[kDebugPathMax] = "";
    // Set only once text holds a usable directory, so a failed lookup is tried again on the next
    // call.
    bool kept = false;
};

HomeDirectory& Home()
{
    static HomeDirectory home;
    return home;
}

}  // namespace

const char* DebugFolderProblem(const char* path)
{
    if (!path || path[0] == '\0') return "empty";
    if (path[0] != '/') return "not an absolute path";
    struct stat st;
    if (stat(path, &st) != 0) return errno == ENOENT ? "missing" : errno == ENOTDIR ? "not a folder" : "out of reach";
    if (!S_ISDIR(st.st_mode)) return "not a folder";
    // The log and image copies are made 0600 only in a folder no one else may write to.
    if (!IsTrustedFolder(path)) return "not a private folder of the user";
    // AT_EACCESS asks for the effective user, the one file creation is checked against; plain
    // access rules would use the real user.
    if (faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) != 0) return "not writable by the user";
    return nullptr;
}

uint32_t GetDebugLevel() { return Settings().word; }

void SetDebugLevel(uint32_t word) { Settings().word = word; }

// Empty text, not null, before any directory is set; null means the last one was refused or
// cleared.
const char* GetDebugPath() { return Settings().pathValid ? Settings().path : nullptr; }

// Checks the length only; whether the folder is fit for use is decided in SetFixedFolder.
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

// A null path judges the directory already set instead of replacing it. If none was set, the empty
// text counts as a problem and the path becomes invalid.
void SetFixedFolder(const char* path)
{
    if (path && !SetDebugPath(path)) return;
    DebugSettings& s = Settings();
    if (s.pathValid && DebugFolderProblem(s.path)) SetDebugPath(nullptr);
}

void DebugVarInitilize(uint32_t word, const char* path)
{
    SetDebugLevel(word);
    SetFixedFolder(path);
}

void GetHomeDirectory(char* buffer, int size)
{
    if (!buffer || size <= 0) return;
    buffer[0] = '\0';
    HomeDirectory& home = Home();
    if (!home.kept) {
        uid_t uid = getuid();
        if (uid == 0) return;
        long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
        // sysconf gives -1 when it has no figure, and 16384 bytes are used then.
        std::vector<char> scratch(hint > 0 ? size_t(hint) : 16384);
        struct passwd entry;
        struct passwd* found = nullptr;
        if (getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) != 0 || !found ||
            !found->pw_dir || found->pw_dir[0] == '\0' || std::strlen(found->pw_dir) >= sizeof(home.text))
            return;
        std::strcpy(home.text, found->pw_dir);
        home.kept = true;
    }
    // A directory that does not fit with its terminator leaves buffer empty rather than cut.
    if (std::strlen(home.text) < size_t(size)) std::strcpy(buffer, home.text);
}

// Null or an overlong directory clears the kept one, so the next GetHomeDirectory asks the
// password database again.
void OverrideHomeDirectory(const char* directory)
{
    HomeDirectory& home = Home();
    home.kept = directory && std::strlen(directory) < sizeof(home.text);
    std::strcpy(home.text, home.kept ? directory : "");
}
