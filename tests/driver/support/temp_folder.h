// A private scratch folder per test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

// If mkdtemp fails, root stays empty, and the destructor then removes nothing.
class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the six X's, so this has to be a writable array.
        char pattern[] = "/tmp/qv_support_test.XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made) root = made;
    }
    ~TempFolder()
    {
        // With an error_code, remove_all reports file system errors there instead of throwing out
        // of the destructor.
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    // root + "/" + relative, a folder made with the given mode; ends with '/'.
    std::string MakeFolder(const std::string& relative, mode_t mode = 0700) const
    {
        std::string path = root + "/" + relative;
        mkdir(path.c_str(), 0700);
        // mkdir's mode is cut by the umask; chmod sets exactly the asked one.
        chmod(path.c_str(), mode);
        return path + "/";
    }
    std::string path(const std::string& relative) const { return root + "/" + relative; }

    std::string root;
};

inline void WriteTextFile(const std::string& path, const std::string& text, mode_t mode = 0600)
{
    // The temporary stream closes here, before chmod may take write permission away.
    std::ofstream(path, std::ios::binary) << text;
    chmod(path.c_str(), mode);
}

inline std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& path)
{
    struct stat st;
    // lstat does not follow links, so a dangling one exists.
    return lstat(path.c_str(), &st) == 0;
}
