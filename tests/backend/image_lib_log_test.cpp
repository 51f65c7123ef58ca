// When the image library's debug dumps may be switched on by the driver debug folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "backend/image_lib_log.h"

namespace {

class DebugFolderTrust : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(mkdtemp(base_), nullptr);
        dir_ = std::string(base_) + "/DrvLog";
    }
    void TearDown() override
    {
        std::remove((std::string(base_) + "/link").c_str());
        std::remove((std::string(base_) + "/file").c_str());
        rmdir(dir_.c_str());
        rmdir(base_);
    }
    char base_[32] = "/tmp/pelvox_drvlog_XXXXXX";
    std::string dir_;
};

TEST_F(DebugFolderTrust, OnlyAPrivateRealFolderCounts)
{
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));  // missing

    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    EXPECT_TRUE(DrvLogFolderTrusted(dir_.c_str()));

    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));  // others may write
    ASSERT_EQ(chmod(dir_.c_str(), 0775), 0);
    EXPECT_TRUE(DrvLogFolderTrusted(dir_.c_str()));

    const std::string link = std::string(base_) + "/link";
    ASSERT_EQ(symlink(dir_.c_str(), link.c_str()), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(link.c_str()));

    const std::string file = std::string(base_) + "/file";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(DrvLogFolderTrusted(file.c_str()));
}

TEST_F(DebugFolderTrust, FolderOfAnotherUserDoesNotCount)
{
    if (getuid() != 0)
        GTEST_SKIP() << "giving a folder away needs root";
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));
}

TEST(ImageLibLogFolder, UnderHomeAndBounded)
{
    const char* saved = std::getenv("HOME");
    const std::string restore = saved ? saved : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ImageLibLogFolder(), "/home/someone/KZ_LOG/");
    setenv("HOME", ("/" + std::string(300, 'h')).c_str(), 1);
    EXPECT_EQ(ImageLibLogFolder(), "");
    if (saved)
        setenv("HOME", restore.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
