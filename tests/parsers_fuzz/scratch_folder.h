// A private folder of the fuzzing process for the parsers that read their file by
// path; it and the files written into it are removed when the process ends.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

namespace parsers_fuzz {

struct ScratchFolder {
    std::string path;  // ends with '/'; empty when it could not be made
    std::set<std::string> files;
    ScratchFolder()
    {
        char pattern[] = "/tmp/parsers_fuzz.XXXXXX";
        if (const char* made = mkdtemp(pattern)) path = std::string(made) + "/";
    }
    ~ScratchFolder()
    {
        for (const std::string& f : files) unlink((path + f).c_str());
        if (!path.empty()) rmdir(path.c_str());
    }
};

inline ScratchFolder& Scratch()
{
    static ScratchFolder folder;
    return folder;
}

// Writes the bytes as the named file of the folder; false when that fails.
inline bool WriteScratchFile(const char* name, const uint8_t* data, size_t size)
{
    ScratchFolder& s = Scratch();
    if (s.path.empty()) return false;
    s.files.insert(name);
    // Private like a configuration file the readers trust, whatever the umask.
    const int fd = open((s.path + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0600) == 0;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    return close(fd) == 0 && ok;
}

}  // namespace parsers_fuzz
