// The driver's log in a child's own /tmp (see private_driver_log.h).
#include "tests/backend/private_driver_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "build_settings.h"

namespace private_driver_log {
namespace {

const std::string kFolder = PELVOX_DRVLOG_DIR;

bool WriteText(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return close(fd) == 0 && written;
}

bool Fail(std::string* why, const char* step)
{
    *why = std::string(step) + ": " + std::strerror(errno);
    return false;
}

// Puts every entry of the old /tmp (open as `old`) but the log folder back into the new
// one, each bound to its old self, so that a build or clone under /tmp stays reachable.
// An entry that cannot be bound (another user's, gone meanwhile) is left out.
bool KeepOldEntries(int old, const std::string& logName, std::string* why)
{
    DIR* dir = fdopendir(old);
    if (!dir) {
        close(old);
        return Fail(why, "the old /tmp");
    }
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        struct stat st;
        if (name == "." || name == ".." || name == logName || fstatat(old, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        const std::string to = "/tmp/" + name;
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            const ssize_t n = readlinkat(old, e->d_name, target, sizeof target - 1);
            if (n >= 0 && symlink(std::string(target, size_t(n)).c_str(), to.c_str()) != 0) unlink(to.c_str());
            continue;
        }
        const bool made = S_ISDIR(st.st_mode) ? mkdir(to.c_str(), 0700) == 0 : WriteText(to, "");
        const std::string from = "/proc/self/fd/" + std::to_string(old) + "/" + name;
        if (!made || mount(from.c_str(), to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0) continue;
        if (S_ISDIR(st.st_mode))
            rmdir(to.c_str());
        else
            unlink(to.c_str());
    }
    closedir(dir);
    return true;
}

}  // namespace

bool SwitchOn(std::string* why)
{
    if (kFolder.rfind("/tmp/", 0) != 0) {
        *why = "the driver's log folder " + kFolder + " is not under /tmp";
        return false;
    }
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Root has mount namespaces of its own; another user takes one with a user namespace.
    if (unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER) != 0) return Fail(why, "unshare");
    if (uid != 0 && !(WriteText("/proc/self/setgroups", "deny") &&
                      WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                      WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return Fail(why, "the user namespace's maps");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Fail(why, "a private mount tree");
    const int old = open("/tmp", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (old < 0) return Fail(why, "the old /tmp");
    if (mount("tmpfs", "/tmp", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") != 0) {
        close(old);
        return Fail(why, "a /tmp of its own");
    }
    const std::string logName = kFolder.substr(5, kFolder.find('/', 5) - 5);
    if (!KeepOldEntries(old, logName, why)) return false;
    if (mkdir(kFolder.c_str(), 0700) != 0) return Fail(why, "the log folder");
    if (!WriteText(kFolder + "Debug.conf", "DebugLevel 1\nBufferedLog 1\n")) return Fail(why, "Debug.conf");
    return true;
}

std::string Read()
{
    std::ifstream file(kFolder + "QVDrv.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace private_driver_log
