// Shared helpers of the image-library interface tests: a private temporary folder and a
// fixture that puts the library's process-wide state back to a closed library.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "imagelib/services/allocator.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veltro-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::string& text) const
    {
        std::ofstream(file(name), std::ios::binary) << text;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::string path_;
};

// Each test starts and ends with a closed library: debug word 0, no application
// allocator, no statistics, and the configuration folder pointed at a private folder.
class LibraryStateTest : public ::testing::Test {
protected:
    void SetUp() override { Restore(); }
    void TearDown() override
    {
        Restore();
        OverrideLibraryDirectory(nullptr);
    }

    void Restore()
    {
        SetDebugLevel(0);
        SetDebugPath(folder.path().c_str());
        SetInitializeStatus(0);
        SetAllocFunctions(nullptr, nullptr, nullptr, nullptr);
        MemoryUsage_Reset();
        OverrideLibraryDirectory(folder.path().c_str());
    }

    // Sends the library's log into the folder at the given word.
    void LogInto(uint32_t word)
    {
        SetDebugLevel(word);
        SetDebugPath(folder.path().c_str());
    }

    std::string Log(const std::string& name = "DebugLog.Log") const { return folder.read(name); }

    TempFolder folder;
};
