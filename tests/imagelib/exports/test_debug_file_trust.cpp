// The log, the raw dumps and the debug TIFF files go only into trusted places: never
// through a link planted in the debug directory, never into a directory that others
// may write to, and as files of mode 0600.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/driver/support/bounded_child.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Runs three debug writers, for the log, a raw dump and a TIFF dump, against debug directories
// prepared in different ways and checks what then stands under the target name. Each entry of
// kWriters ties a writer to the file it creates, and the suite instantiation runs every
// DebugFileTrust test once per entry. SetUp clears the umask, puts a victim file into a second
// folder and switches the output on; a test then alters the directory, calls write and inspects
// the result. The closing test is not parameterised and covers only the log.
constexpr uint32_t kEverything = kDebugImages | 5;

struct Writer {
    const char* name;
    const char* file;  // what the writer creates in the debug directory
    std::function<void()> write;
};

const std::vector<uint8_t>& Pixels()
{
    // 64 bytes, which the TIFF writer passes as 4 rows of 16.
    static const std::vector<uint8_t> pixels(16 * 4, 0x5A);
    return pixels;
}

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// The name inside each lambda must match the second member, since the tests look for the file
// under that one.
const Writer kWriters[] = {
    {"Log", "trust.Log", [] { MDBG(1, "trust.Log", "", "a line of the log\n"); }},
    {"RawDump", "trust.raw", [] { MDBG_RAWLv(1, Pixels().data(), uint32_t(Pixels().size()), "trust.raw"); }},
    {"TiffDump", "trust.tif", [] { MDBG_IMG(1, Pixels().data(), 16, 4, 16, 2, 300, 300, "trust.tif"); }},
};

class DebugFileTrust : public LibraryStateTest, public ::testing::WithParamInterface<Writer> {
protected:
    void SetUp() override
    {
        LibraryStateTest::SetUp();
        // With no mask, the mode 0600 expected later can only come from the writer. Under a mask
        // of 077 even a file created with 0666 would end up as 0600.
        oldMask_ = umask(0);
        victim_ = elsewhere_.file("victim");
        elsewhere_.write("victim", "untouched");
        // The victim is itself a private file of the user, so the link is the only ground for
        // refusing it.
        chmod(victim_.c_str(), 0600);
        LogInto(kEverything);
    }
    void TearDown() override
    {
        umask(oldMask_);
        LibraryStateTest::TearDown();
    }

    std::string Created() const { return folder.file(GetParam().file); }

    TempFolder elsewhere_;
    std::string victim_;
    mode_t oldMask_ = 0;
};

TEST_P(DebugFileTrust, TrustedDirectoryGetsAPrivateFile)
{
    GetParam().write();
    struct stat st;
    ASSERT_EQ(lstat(Created().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_GT(st.st_size, 0);
}

TEST_P(DebugFileTrust, PlantedLinkIsNotFollowed)
{
    ASSERT_EQ(symlink(victim_.c_str(), Created().c_str()), 0);
    GetParam().write();
    EXPECT_EQ(elsewhere_.read("victim"), "untouched");
    struct stat st;
    ASSERT_EQ(lstat(Created().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_P(DebugFileTrust, FileOthersMayWriteIsLeftWhole)
{
    folder.write(GetParam().file, "kept");
    chmod(Created().c_str(), 0666);
    GetParam().write();
    EXPECT_EQ(folder.read(GetParam().file), "kept");
}

TEST_P(DebugFileTrust, DirectoryOthersMayWriteGetsNothing)
{
    // The three modes open the directory to everyone with the sticky bit, to the group alone and
    // to others alone; each must be enough for a refusal.
    for (mode_t mode : {01777, 0770, 0707}) {
        ASSERT_EQ(chmod(folder.path().c_str(), mode), 0);
        GetParam().write();
        EXPECT_FALSE(folder.exists(GetParam().file)) << std::oct << mode;
    }
    chmod(folder.path().c_str(), 0700);
}

TEST_P(DebugFileTrust, DirectoryOfAnotherUserGetsNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    // Root could still write here, so a missing file shows that the owner was checked, not that
    // permission was lacking.
    ASSERT_EQ(chown(folder.path().c_str(), 65534, 65534), 0);
    GetParam().write();
    EXPECT_FALSE(folder.exists(GetParam().file));
}

TEST_P(DebugFileTrust, LinkedDirectoryGetsNothing)
{
    const std::string linked = elsewhere_.file("linked");
    ASSERT_EQ(symlink(folder.path().c_str(), linked.c_str()), 0);
    SetDebugPath(linked.c_str());
    GetParam().write();
    EXPECT_FALSE(folder.exists(GetParam().file));
}

// A FIFO in the file's place is passed over at once, with or without a reader on it.
TEST_P(DebugFileTrust, FifoIsPassedOverWithoutWaiting)
{
    ASSERT_EQ(mkfifo(Created().c_str(), 0600), 0);
    const Writer writer = GetParam();
    for (bool withReader : {false, true}) {
        // A non-blocking open for reading succeeds without a writer. With no reader, a plain open
        // for writing would block, hence the bounded run.
        const int peer = withReader ? open(Created().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const BoundedRun run = RunBounded([&writer] {
            writer.write();
            return std::string("returned");
        });
        EXPECT_TRUE(run.returned) << run.text << (withReader ? " (with a reader)" : "");
        if (peer >= 0) {
            char byte;
            // A read of 0 means end of file and -1 an error; 1 would mean that a byte got through.
            EXPECT_LE(read(peer, &byte, 1), 0) << "written into the FIFO";
            close(peer);
        }
    }
    struct stat st;
    ASSERT_EQ(lstat(Created().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(Writers, DebugFileTrust, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LibraryStateTest, OversizedLogBehindALinkIsNotEmptied)
{
    TempFolder elsewhere;
    const std::string victim = elsewhere.file("big");
    { std::ofstream(victim) << "x"; }
    // One byte more than 256 MiB, made by extending the file without writing data. An unchanged
    // size afterwards rules out both emptying and appending.
    ASSERT_EQ(truncate(victim.c_str(), 0x10000001), 0);
    ASSERT_EQ(symlink(victim.c_str(), folder.file("linked_big.Log").c_str()), 0);
    LogInto(1);
    MDBG(1, "linked_big.Log", "", "line\n");
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0x10000001);
}

}  // namespace
