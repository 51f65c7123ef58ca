// The logger's level rules, its first-use stamp and size reset, the name list and the
// bounded debug paths.
#include <sys/stat.h>

#include <string>

#include "tests/imagelib/exports/interface_test_support.h"

namespace {

struct LevelCase {
    const char* name;
    uint32_t word;
    uint32_t level;
    bool written;
};

class LoggerLevelTest : public LibraryStateTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LoggerLevelTest, WritesOnlyWhatTheWordAllows)
{
    const LevelCase& c = GetParam();
    LogInto(c.word);
    std::string logName = std::string("level_") + c.name + ".Log";
    MDBG(c.level, logName.c_str(), "", "marker %d\n", 42);
    EXPECT_EQ(folder.read(logName).find("marker 42\n") != std::string::npos, c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoggerLevelTest,
    ::testing::Values(LevelCase{"TraceOnlyTakesTraceClass", 0x80000000, 0x80000001, true},
                      LevelCase{"TraceOnlySkipsPlainLevel1", 0x80000000, 1, false},
                      LevelCase{"Level3TakesDetail", 3, 0x80000003, true},
                      LevelCase{"Level3TakesExportLines", 3, 0x80000001, true},
                      LevelCase{"Level3SkipsAllocator", 3, 0x80000005, false},
                      LevelCase{"WordZeroWritesNothing", 0, 0x80000000, false},
                      LevelCase{"ImageBitIsNoLevel", kDebugImages, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryStateTest, FirstMessageStampsAndLaterOnesAppendOnlyText)
{
    LogInto(1);
    MDBG(1, "stamp.Log", "pre:", "first %s\n", "line");
    MDBG(1, "stamp.Log", "", "second\n");
    std::string log = Log("stamp.Log");
    ASSERT_EQ(log.rfind("\nStart time:\t", 0), 0u) << log;
    EXPECT_NE(log.find("pre:first line\nsecond\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Start time", 2), std::string::npos);
    // An empty name is the default log.
    MDBG(1, "", "", "default\n");
    EXPECT_NE(Log().find("default\n"), std::string::npos);
}

TEST_F(LibraryStateTest, OversizedLogIsEmptiedAtItsFirstUseOnly)
{
    LogInto(1);
    { std::ofstream(folder.file("big.Log")); }
    ASSERT_EQ(chmod(folder.file("big.Log").c_str(), 0600), 0);  // a log of the user's own, whatever the umask
    ASSERT_EQ(truncate(folder.file("big.Log").c_str(), 0x10000001), 0);
    MDBG(1, "big.Log", "", "after reset\n");
    std::string log = Log("big.Log");
    EXPECT_EQ(log.rfind("Delete the previous log data.\n\nStart time:\t", 0), 0u);
    EXPECT_NE(log.find("after reset\n"), std::string::npos);
    EXPECT_LT(log.size(), 200u);

    // Grown past the limit within the process: the file is kept and only appended to.
    ASSERT_EQ(truncate(folder.file("big.Log").c_str(), 0x10000001), 0);
    MDBG(1, "big.Log", "", "appended\n");
    struct stat st;
    ASSERT_EQ(stat(folder.file("big.Log").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x10000001 + 9);
}

TEST_F(LibraryStateTest, AtMostFiftyLogNamesAreKept)
{
    // The name list lives for the process and earlier tests of this process may have
    // used some of it: run in a child and count the names this child gets listed.
    EXPECT_EXIT(
        {
            LogInto(1);
            int accepted = 0;
            for (int i = 0; i < 60; ++i) {
                std::string name = "name" + std::to_string(i) + ".Log";
                MDBG(1, name.c_str(), "", "x\n");
                if (folder.exists(name)) accepted = i + 1;
            }
            MDBG(1, "name0.Log", "", "still\n");
            bool ok = accepted > 0 && accepted <= 50 && !folder.exists("name" + std::to_string(accepted) + ".Log") &&
                      Log("name0.Log").find("still\n") != std::string::npos;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryStateTest, LogNamesAndPathsThatDoNotFitWriteNothing)
{
    LogInto(1);
    std::string longName(50, 'n');
    MDBG(1, longName.c_str(), "", "x\n");
    EXPECT_FALSE(folder.exists(longName));

    // A debug directory too long for the path buffer leaves nothing to write into.
    std::string deep = folder.path() + "/" + std::string(kDebugPathMax, 'd');
    EXPECT_FALSE(SetDebugPath(deep.c_str()));
    EXPECT_EQ(GetDebugPath(), nullptr);
    MDBG(1, "", "", "lost\n");
    MDBG_RAWLv(0, "abc", 3, "raw.bin");

    // A directory that fits but leaves no room for the name skips the message.
    std::string nearFull = folder.path() + "/" + std::string(kDebugPathMax - folder.path().size() - 8, 'd');
    ASSERT_TRUE(SetDebugPath(nearFull.c_str()));
    MDBG(1, "DebugLog.Log", "", "lost\n");
    SetDebugPath(folder.path().c_str());
    EXPECT_FALSE(folder.exists("DebugLog.Log"));
}

TEST_F(LibraryStateTest, TickCountRunsOnlyWithTheDebugWordSet)
{
    int64_t ms = -7;
    MGetTickCount(&ms);
    EXPECT_EQ(ms, -7);
    SetDebugLevel(1);
    MGetTickCount(&ms);
    EXPECT_GT(ms, 0);
}

TEST_F(LibraryStateTest, FixedFolderIsAnAbsoluteFolderOrNone)
{
    folder.write("plain", "x");
    for (const std::string& refused : {folder.file("missing"), folder.file("plain"), std::string("."),
                                       std::string("")}) {
        SetFixedFolder(refused.c_str());
        EXPECT_EQ(GetDebugPath(), nullptr) << refused;
    }
    DebugVarInitilize(5, folder.path().c_str());
    EXPECT_EQ(GetDebugLevel(), 5u);
    EXPECT_STREQ(GetDebugPath(), folder.path().c_str());
    // Set directly, a relative or empty directory still writes nothing.
    const std::string inside = folder.file("cwd");
    ASSERT_EQ(mkdir(inside.c_str(), 0700), 0);
    char cwd[512];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(inside.c_str()), 0);
    mkdir("sub", 0700);
    for (const char* relative : {"", "./", "sub/"}) {
        SetDebugPath(relative);
        MDBG(1, "", "", "lost\n");
        MDBG_RAWLv(0, "abc", 3, "raw.bin");
    }
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_FALSE(folder.exists("cwd/DebugLog.Log"));
    EXPECT_FALSE(folder.exists("cwd/sub/DebugLog.Log"));
    EXPECT_FALSE(folder.exists("cwd/raw.bin"));
}

}  // namespace
