// When the image library's debug dumps may be switched on by the driver debug folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "backend/binding/image_lib_log.h"
#include "backend/binding/library_binding.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Gives each test a fresh temporary directory. dir_ is only a path inside it at first; the test
// creates the folder with the mode or owner it wants to check.
class DebugFolderTrust : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so base_ must be a writable array and holds the real
        // path only after this call.
        ASSERT_NE(mkdtemp(base_), nullptr);
        dir_ = std::string(base_) + "/DrvLog";
    }
    void TearDown() override
    {
        // rmdir removes only empty directories, so the link and file go first. Paths a test did
        // not create simply fail to be removed.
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
    // mkdir's mode is cut by the umask (0755 becomes 0700 under umask 077), while chmod sets
    // exactly the bits named. Without it the modes under test would depend on the environment.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    EXPECT_TRUE(DrvLogFolderTrusted(dir_.c_str()));

    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));  // others may write
    ASSERT_EQ(chmod(dir_.c_str(), 0775), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));  // the group may write
    ASSERT_EQ(chmod(dir_.c_str(), 0700), 0);
    EXPECT_TRUE(DrvLogFolderTrusted(dir_.c_str()));

    // The target is the folder just accepted with mode 0700, so being a link is the only reason
    // left for refusal.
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
    // Mode 0755 gives neither group nor others write access, which leaves the owner as the
    // deciding difference.
    ASSERT_EQ(mkdir(dir_.c_str(), 0755), 0);
    ASSERT_EQ(chown(dir_.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(DrvLogFolderTrusted(dir_.c_str()));
}

// The image library's log folder under HOME: switched on only in a private real folder.
std::vector<std::string> g_debugModeFolders;

// Takes the place of the library's SetDebugMode and keeps the path of each call, so a test sees
// both whether logging was switched on and for which folder.
int64_t RecordDebugMode(uint32_t, const char* path)
{
    g_debugModeFolders.push_back(path);
    return 0;
}

// One row of the table: plant prepares the KZ_LOG path before the call, and switchedOn is the
// expected outcome. Rows with needsRoot are skipped for ordinary users.
struct KzLogCase {
    const char* name;
    std::function<void(const std::string& kzLog, const std::string& elsewhere)> plant;
    bool switchedOn;
    bool needsRoot;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const KzLogCase& c, std::ostream* os) { *os << c.name; }

// HOME, the debug level and the library table belong to the whole process, so the fixture saves
// and replaces them in SetUp and puts them back in TearDown; otherwise later tests would inherit
// the temporary values.
class KzLogFolder : public testing::TestWithParam<KzLogCase> {
protected:
    void SetUp() override
    {
        ASSERT_NE(mkdtemp(home_), nullptr);
        const char* saved = std::getenv("HOME");
        savedHome_ = saved ? saved : "";
        // An unset HOME and an empty one both leave savedHome_ empty; this flag tells TeardDown
        // which of the two to restore.
        hadHome_ = saved != nullptr;
        setenv("HOME", home_, 1);
        savedLevel_ = sanei_debug_pelvox_adv;
        sanei_debug_pelvox_adv = 1;
        savedTable_ = g_Veltro;
        g_Veltro = ImageLibTable{};
        g_Veltro.SetDebugMode = RecordDebugMode;
        // The list is global and outlives a single case, so entries from an earlier one would
        // spoil the count.
        g_debugModeFolders.clear();
    }
    void TearDown() override
    {
        g_Veltro = savedTable_;
        sanei_debug_pelvox_adv = savedLevel_;
        if (hadHome_)
            setenv("HOME", savedHome_.c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code ignored;
        // The error_code overload reports failure without throwing. remove_all deletes a symbolic
        // link itself and does not follow it, so the LinkToAFolder case cleans up like the others.
        std::filesystem::remove_all(home_, ignored);
    }

    char home_[32] = "/tmp/pelvox_home_XXXXXX";
    std::string savedHome_;
    bool hadHome_ = false;
    int savedLevel_ = 0;
    ImageLibTable savedTable_{};
};

TEST_P(KzLogFolder, LibraryLogOnlyInAPrivateFolder)
{
    const KzLogCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0)
        GTEST_SKIP() << "giving a folder away needs root";
    const std::string kzLog = std::string(home_) + "/KZ_LOG";
    const std::string elsewhere = std::string(home_) + "/elsewhere";
    // Private in its own right, so a link to it can be refused only for being a link.
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    c.plant(kzLog, elsewhere);

    SwitchOnImageLibLog();

    if (c.switchedOn) {
        // Exactly one call is expected, and the path it gets ends in a slash.
        ASSERT_EQ(g_debugModeFolders.size(), 1u);
        EXPECT_EQ(g_debugModeFolders[0], kzLog + "/");
    } else {
        EXPECT_TRUE(g_debugModeFolders.empty());
    }
}

// The Missing row plants nothing and still expects the log to be switched on. Names become part of
// the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, KzLogFolder,
    testing::Values(
        KzLogCase{"Missing", [](const std::string&, const std::string&) {}, true, false},
        KzLogCase{"Private", [](const std::string& k, const std::string&) { mkdir(k.c_str(), 0700); }, true,
                  false},
        KzLogCase{"LinkToAFolder",
                  [](const std::string& k, const std::string& e) { EXPECT_EQ(symlink(e.c_str(), k.c_str()), 0); },
                  false, false},
        KzLogCase{"OthersMayWrite",
                  [](const std::string& k, const std::string&) {
                      mkdir(k.c_str(), 0700);
                      // A separate chmod is needed because the umask could strip the write bits
                      // from mkdir's mode. The sticky bit in 01777 does not make a world-writable
                      // folder acceptable.
                      chmod(k.c_str(), 01777);
                  },
                  false, false},
        KzLogCase{"GroupMayWrite",
                  [](const std::string& k, const std::string&) {
                      mkdir(k.c_str(), 0700);
                      chmod(k.c_str(), 0770);
                  },
                  false, false},
        KzLogCase{"PlainFile",
                  [](const std::string& k, const std::string&) {
                      if (FILE* f = std::fopen(k.c_str(), "w"))
                          std::fclose(f);
                  },
                  false, false},
        KzLogCase{"OwnedByAnotherUser",
                  [](const std::string& k, const std::string&) {
                      mkdir(k.c_str(), 0700);
                      // The mode stays 0700, so only the change of owner can cause the refusal.
                      EXPECT_EQ(chown(k.c_str(), 65534, 65534), 0);
                  },
                  false, true}),
    [](const testing::TestParamInfo<KzLogCase>& info) { return std::string(info.param.name); });

TEST(ImageLibLogFolder, UnderHomeAndBounded)
{
    const char* saved = std::getenv("HOME");
    // Copied before the first setenv, which may invalidate the text getenv returned; afterwards
    // saved serves only as a null check.
    const std::string restore = saved ? saved : "";
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(ImageLibLogFolder(), "/home/someone/KZ_LOG/");
    // HOME is 301 characters long here, and the answer is an empty string, not a shortened path.
    setenv("HOME", ("/" + std::string(300, 'h')).c_str(), 1);
    EXPECT_EQ(ImageLibLogFolder(), "");
    // Relative or empty: the front end's working folder, never used.
    for (const char* home : {"", ".", "sub", "sub/dir", "~"}) {
        setenv("HOME", home, 1);
        EXPECT_EQ(ImageLibLogFolder(), "") << home;
    }
    if (saved)
        setenv("HOME", restore.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
