// Ownership- and link-checked file access for the log and dump files.
#include "pelvox/trusted_file.h"

#include "pelvox/config_file.h"
#include "pelvox/kept_descriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsTrusted(const struct stat& st)
{
    uid_t owner = st.st_uid;
    return (owner == geteuid() || owner == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Splits "a/b/name" into the folder "a/b" and "name"; a bare name lives in "." (refused).
void SplitPath(const std::string& path, std::string* pFolder, std::string* pName)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        *pFolder = ".";
        *pName = path;
        return;
    }
    *pName = path.substr(slash + 1);
    size_t end = path.find_last_not_of('/', slash);
    *pFolder = end == std::string::npos ? "/" : path.substr(0, end + 1);
}

int OpenTrustedFolder(std::string folder)
{
    // A relative folder is the front end's working folder or one below it.
    if (folder.empty() || folder[0] != '/') return -1;
    // A trailing '/' would make open() follow a link in the last component.
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    int fd = OpenKept(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !IsTrusted(st)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Opens the folder of path when it is trusted and gives the file's name in it.
int OpenFolderOf(const std::string& path, std::string* pName)
{
    std::string folder;
    SplitPath(path, &folder, pName);
    if (!IsPlainFileName(pName->c_str())) return -1;
    return OpenTrustedFolder(folder);
}

int OpenTrustedFileWithin(const std::string& path, int flags, size_t maxBytes)
{
    std::string name;
    int dirFd = OpenFolderOf(path, &name);
    if (dirFd < 0) return -1;
    // Emptied only once found trusted: a refused file is left as it was.
    int fd = OpenRegularFileAt(dirFd, name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW, 0600, maxBytes, nullptr,
                               nullptr);
    close(dirFd);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !IsTrusted(st) || ((flags & O_TRUNC) && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool IsPlainFileName(const char* pszName)
{
    return pszName && *pszName && !std::strchr(pszName, '/') && std::strcmp(pszName, ".") != 0 &&
           std::strcmp(pszName, "..") != 0;
}

int OpenTrustedFile(const std::string& path, int flags)
{
    return OpenTrustedFileWithin(path, flags, 0);
}

FILE* OpenTrustedConfigFile(const std::string& path)
{
    int fd = OpenTrustedFileWithin(path, O_RDONLY, kConfigFileMaxBytes);
    return fd < 0 ? nullptr : BoundedReadStream(fd, kConfigFileMaxBytes);
}

FILE* OpenTrustedStream(const std::string& path, bool truncate)
{
    int fd = OpenTrustedFile(path, O_WRONLY | O_CREAT | (truncate ? O_TRUNC : O_APPEND));
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, truncate ? "wb" : "ab");
    if (!file) close(fd);
    return file;
}

bool IsTrustedFolder(const std::string& folder)
{
    int fd = OpenTrustedFolder(folder);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool WriteAll(int fd, const void* pData, size_t length)
{
    const char* p = static_cast<const char*>(pData);
    while (length > 0) {
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteTrustedFile(const std::string& path, const void* pData, size_t length, bool truncate)
{
    int fd = OpenTrustedFile(path, O_WRONLY | O_CREAT | (truncate ? O_TRUNC : O_APPEND));
    if (fd < 0) return false;
    bool ok = WriteAll(fd, pData, length);
    close(fd);
    return ok;
}

bool RemoveTrustedFile(const std::string& path)
{
    std::string name;
    int dirFd = OpenFolderOf(path, &name);
    if (dirFd < 0) return false;
    bool ok = unlinkat(dirFd, name.c_str(), 0) == 0;
    close(dirFd);
    return ok;
}
