// The debug folder may sit in world-writable territory: configuration, log and dumps
// are used only in trusted places, never through links, and device texts cannot steer
// a dump out of its folder.
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "debug_log_fixture.h"

namespace {

// One arrangement of folder and file. All cases write the same valid text, so a refusal can only
// come from the owner, the mode or a link.
struct ConfCase {
    const char* name;
    // Prepares the folders around a trusted Debug.conf; returns the debug folder to use.
    std::function<std::string(DebugLogTest&, const std::string& confText)> prepare;
    // True if the level must be taken from the file and a log must appear; otherwise the level
    // stays 0 and no log is created.
    bool honoured;
    bool needsRoot;
};

// A level other than 0 is needed to tell a file that was read from one that was refused.
const char kConf[] = "DebugLevel 3\nBufferedLog 0\n";

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ConfCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const ConfCase& c, std::ostream* os) { *os << c.name; }

class DebugConfTrust : public DebugLogTest, public ::testing::WithParamInterface<ConfCase> {};

} // namespace

TEST_P(DebugConfTrust, OnlyATrustedFileInATrustedFolderIsRead)
{
    const ConfCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "needs root to hand files to another user";
    std::string folder = c.prepare(*this, kConf);
    // Set again after SetUp because a case may return a folder other than drvLog, as FolderIsLink
    // does. It must come before InitializeDbg, which looks for the configuration.
    SetDebugFoldersForTesting({folder, temp.path("no-etc/"), temp.path("no-local/")});
    InitializeDbg(nullptr);
    EXPECT_EQ(gdwDebugLevel, c.honoured ? 3u : 0u);
    DbgPrintf(1, "line");
    TerminateDbg();
    // Looks through the same path the driver was given, so for a linked folder it also shows that
    // nothing was written to the folder behind the link.
    EXPECT_EQ(FileExists(folder + "QVDrv.txt"), c.honoured);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugConfTrust,
    ::testing::Values(
        ConfCase{"Trusted",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     return t.drvLog;
                 },
                 true, false},
        ConfCase{"FolderWorldWritable",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     // The sticky bit only keeps users from removing each other's files; anybody
                     // can still create a Debug.conf here, so the folder is refused.
                     chmod(t.drvLog.c_str(), 01777);
                     return t.drvLog;
                 },
                 false, false},
        ConfCase{"FolderGroupWritable",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     chmod(t.drvLog.c_str(), 0770);
                     return t.drvLog;
                 },
                 false, false},
        ConfCase{"FileGroupWritable",
                 [](DebugLogTest& t, const std::string& conf) {
                     // Mode 0620 adds nothing but write permission for the group, and 0602 in the
                     // next case nothing but that for others, so each bit is tested alone.
                     WriteTextFile(t.drvLog + "Debug.conf", conf, 0620);
                     return t.drvLog;
                 },
                 false, false},
        ConfCase{"FileWorldWritable",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf, 0602);
                     return t.drvLog;
                 },
                 false, false},
        ConfCase{"FileIsLink",
                 [](DebugLogTest& t, const std::string& conf) {
                     std::string elsewhere = t.temp.MakeFolder("elsewhere");
                     WriteTextFile(elsewhere + "real.conf", conf);
                     // The target is an ordinary file in a folder made the same way as drvLog, so
                     // only the link itself can be the reason for the refusal.
                     symlink((elsewhere + "real.conf").c_str(), (t.drvLog + "Debug.conf").c_str());
                     return t.drvLog;
                 },
                 false, false},
        ConfCase{"FolderIsLink",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     // The link is created without a closing slash but handed over with one. A
                     // path ending in a slash is resolved through the link, even by lstat, so a
                     // check on the path as given would see only the real folder behind it.
                     symlink(t.temp.path("drvlog").c_str(), t.temp.path("linked").c_str());
                     return t.temp.path("linked/");
                 },
                 false, false},
        ConfCase{"FileOwnedByAnotherUser",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     // Any id other than that of the running root user would do. Only root may
                     // give files away, hence needsRoot.
                     EXPECT_EQ(chown((t.drvLog + "Debug.conf").c_str(), 65534, 65534), 0);
                     return t.drvLog;
                 },
                 false, true},
        ConfCase{"FolderOwnedByAnotherUser",
                 [](DebugLogTest& t, const std::string& conf) {
                     WriteTextFile(t.drvLog + "Debug.conf", conf);
                     EXPECT_EQ(chown(t.temp.path("drvlog").c_str(), 65534, 65534), 0);
                     return t.drvLog;
                 },
                 false, true}),
    [](const ::testing::TestParamInfo<ConfCase>& info) { return info.param.name; });

// The configuration itself is accepted here, since drvLog is unchanged; only the folder it names
// is open to everybody. The path is still taken over into szSavePath, and the refusal shows when
// files are to be created.
TEST_F(DebugLogTest, UntrustedSaveFolderGetsNoLogAndNoDumps)
{
    std::string open = temp.MakeFolder("open", 01777);
    StartLog("DebugLevel 3\nBufferedLog 0\nSavePath " + open + "\n");
    EXPECT_EQ(std::string(szSavePath), open);
    DbgPrintf(1, "line");
    AppendDebugRawFile("dump.raw", "abc", 3);
    TerminateDbg();
    EXPECT_FALSE(FileExists(open + "QVDrv.txt"));
    EXPECT_FALSE(FileExists(open + "dump.raw"));
}

TEST_F(DebugLogTest, LogAndDumpsNeverFollowLinks)
{
    std::string victims = temp.MakeFolder("victims");
    WriteTextFile(victims + "log", "untouched");
    WriteTextFile(victims + "dump", "untouched");
    // Both links exist before the log starts, under the very names the driver will open. The
    // targets' text would show an append as well as a truncation.
    symlink((victims + "log").c_str(), (drvLog + "QVDrv.txt").c_str());
    symlink((victims + "dump").c_str(), (drvLog + "dump.raw").c_str());
    for (const char* buffered : {"0", "1"}) {
        StartLog(std::string("DebugLevel 3\nBufferedLog ") + buffered + "\n");
        DbgPrintf(1, "line");
        AppendDebugRawFile("dump.raw", "abc", 3);
        TerminateDbg();
    }
    EXPECT_EQ(ReadTextFile(victims + "log"), "untouched");
    EXPECT_EQ(ReadTextFile(victims + "dump"), "untouched");
}

TEST_F(DebugLogTest, RawFilesAreAppendedDeletedAndPrivate)
{
    // With the mask cleared, the 0600 expected below must come from the mode the driver itself
    // asks for. The mask is restored before the first ASSERT, which could otherwise leave the test
    // with it still cleared.
    mode_t oldMask = umask(0);
    StartLog("DebugLevel 3\nBufferedLog 0\n");
    DbgPrintf(1, "line");
    AppendDebugRawFile("page.raw", "ab", 2);
    AppendDebugRawFile("page.raw", "cd", 2);
    umask(oldMask);
    EXPECT_EQ(ReadTextFile(drvLog + "page.raw"), "abcd");
    for (const char* name : {"page.raw", "QVDrv.txt"}) {
        struct stat st;
        ASSERT_EQ(stat((drvLog + name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    DeleteDebugRawFile("page.raw");
    EXPECT_FALSE(FileExists(drvLog + "page.raw"));
}

TEST_F(DebugLogTest, DumpNamesCannotLeaveTheSaveFolder)
{
    // Placed inside drvLog so that "../" leads to a folder the test owns and can inspect:
    // "../escape.raw" would appear as drvLog's escape.raw.
    std::string save = temp.MakeFolder("drvlog/save");
    StartLog("DebugLevel 3\nBufferedLog 0\nSavePath " + save + "\n");
    WriteTextFile(drvLog + "keep.raw", "kept");
    AppendDebugRawFile("../escape.raw", "x", 1);
    AppendDebugRawFile("..", "x", 1);
    // Deleting has to check the name as appending does, or this call would remove the file written
    // above.
    DeleteDebugRawFile("../keep.raw");
    EXPECT_FALSE(FileExists(drvLog + "escape.raw"));
    EXPECT_TRUE(FileExists(drvLog + "keep.raw"));

    // A hostile serial number becomes a harmless file-name part.
    std::string name = SafeFileNamePart("../../keep") + "-IORawFront001.raw";
    // The dots may stay: once the slashes are underscores, ".._.._keep" is a single name and no
    // longer climbs.
    AppendDebugRawFile(name.c_str(), "x", 1);
    EXPECT_TRUE(FileExists(save + ".._.._keep-IORawFront001.raw"));
}

TEST(SafeFileNamePart, KeepsPortableCharactersOnly)
{
    // Each byte other than a letter, digit, dot, hyphen or underscore becomes one underscore, so
    // four such bytes give four. The names "." and ".." are replaced entirely because they denote
    // folders, while "..." is an ordinary name. Empty text stays empty, and null gives the same.
    struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"AB12-x.y_z", "AB12-x.y_z"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"a b\tc/d\\e", "a_b_c_d_e"},
        {"\x01\xff\xc3\xa9", "____"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileNamePart(c.text), c.expected) << c.text;
    EXPECT_EQ(SafeFileNamePart(nullptr), "");
}
