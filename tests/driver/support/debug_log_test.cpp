// The driver log: line format, levels, thread columns, dumps and the buffered ring
// under several writer threads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <map>
#include <regex>
#include <unistd.h>

#include "debug_log_fixture.h"
#include "driver/support/debug_print.h"
#include "driver/support/qv_thread.h"

namespace {

// "%x-%x:" ids, "%.3f : " processor time, then indentation and text.
const std::regex kLinePattern("([0-9a-f]+)-([0-9a-f]+):[0-9]+\\.[0-9]{3} : (.*)");

// An unparsed line leaves both ids at zero and the body empty, so the comparisons after Parse
// still run on defined values.
struct ParsedLine {
    unsigned pid = 0;
    unsigned tid = 0;
    std::string body; // indentation and text
};

// Uses EXPECT because gtest's fatal ASSERT macros can return only from functions without a result;
// the test goes on to the next line after a bad one.
ParsedLine Parse(const std::string& line)
{
    std::smatch m;
    ParsedLine parsed;
    EXPECT_TRUE(std::regex_match(line, m, kLinePattern)) << line;
    // A full match yields four entries, the whole line and three groups; a failed match yields
    // none, and stoul would throw on the empty text.
    if (m.size() == 4) {
        parsed.pid = static_cast<unsigned>(std::stoul(m[1], nullptr, 16));
        parsed.tid = static_cast<unsigned>(std::stoul(m[2], nullptr, 16));
        parsed.body = m[3];
    }
    return parsed;
}

// Matches the log's lower-case hexadecimal without leading zeros, so that a process id of 255 is
// compared as "ff".
std::string Hex(unsigned value)
{
    char text[16];
    snprintf(text, sizeof text, "%x", value);
    return text;
}

// Linux keeps one entry per running thread in this folder. The entries "." and ".." are skipped by
// their leading dot; the result is 0 if the folder cannot be opened.
int CountThreads()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

// The parameter becomes the BufferedLog setting: with true a writer thread drains the ring, with
// false there is no such thread. Both modes must give the same lines.
class DebugLogModes : public DebugLogTest, public ::testing::WithParamInterface<bool> {};

} // namespace

TEST_F(DebugLogTest, WithoutDebugConfNothingIsLoggedAndNoThreadRuns)
{
    // Taken before the set-up, so that threads the process already runs cancel out of the
    // comparison.
    int threadsBefore = CountThreads();
    InitializeDbg(nullptr);
    EXPECT_EQ(CountThreads(), threadsBefore);
    EXPECT_EQ(gdwDebugLevel, 0u);
    // Zero is the result for a line that was not logged. The log's file name is set even so, which
    // is why the missing file is checked separately.
    EXPECT_EQ(DbgPrintf(1, "nothing"), 0);
    EXPECT_EQ(std::string(szLogFile), drvLog + "QVDrv.txt");
    TerminateDbg();
    EXPECT_FALSE(FileExists(drvLog + "QVDrv.txt"));

    // A new set-up reads the file again; removing it switches logging off again.
    StartLog("DebugLevel 1\n");
    EXPECT_EQ(gdwDebugLevel, 1u);
    TerminateDbg();
    unlink((drvLog + "Debug.conf").c_str());
    InitializeDbg(nullptr);
    EXPECT_EQ(gdwDebugLevel, 0u);
}

// Expects eight lines: four that InitializeDbg writes itself (start, date, process id, version),
// then the four DbgPrintf calls at level 1 or 2. The call at level 3 leaves no line.
TEST_P(DebugLogModes, LinesCarryIdsTimeAndTextUpToTheLevel)
{
    StartLog(std::string("DebugLevel 2\nBufferedLog ") + (GetParam() ? "1" : "0") + "\n");
    EXPECT_EQ(pDbg->HasWriterThread(), GetParam());
    int length = DbgPrintf(1, "first %d", 1);
    EXPECT_GT(DbgPrintf(2, "second"), 0);
    EXPECT_EQ(DbgPrintf(3, "too detailed"), 0);
    // Far longer than the 256 bytes a line may take with its CR LF. The line must be cut but still
    // end in CR LF, or the text that follows would join it.
    std::string longText(1000, 'L');
    DbgPrintf(1, "%s", longText.c_str());
    DbgPrintf(1, "after the long one");

    std::vector<std::string> lines = StopAndReadLines(drvLog + "QVDrv.txt");
    ASSERT_EQ(lines.size(), 8u);
    std::vector<std::string> bodies;
    for (const std::string& line : lines) {
        ParsedLine parsed = Parse(line);
        EXPECT_EQ(parsed.pid, static_cast<unsigned>(getpid()));
        // Both sides are narrowed to 32 bits: a thread id is a QWORD, while the line's id is
        // parsed as unsigned.
        EXPECT_EQ(parsed.tid, static_cast<unsigned>(GetCurrentQvThreadId()));
        EXPECT_LE(line.size() + 2, 256u);
        bodies.push_back(parsed.body);
    }
    EXPECT_EQ(bodies[0], "============Debug Start============");
    EXPECT_TRUE(std::regex_match(bodies[1], std::regex("Date: [0-9]{4}/[0-9]{1,2}/[0-9]{1,2} [0-9]{2}:[0-9]{2}:[0-9]{2}")))
        << bodies[1];
    EXPECT_EQ(bodies[2], "Process ID: " + Hex(static_cast<unsigned>(getpid())));
    EXPECT_NE(bodies[3].find(": Version "), std::string::npos);
    EXPECT_EQ(bodies[4], "first 1");
    // DbgPrintf returns the length of the whole line, prefix and CR LF included. StopAndReadLines
    // has removed the CR LF, hence the 2.
    EXPECT_EQ(static_cast<size_t>(length), lines[4].size() + 2);
    EXPECT_EQ(bodies[5], "second");
    EXPECT_EQ(bodies[6].find_first_not_of('L'), std::string::npos); // cut, not spilled
    EXPECT_EQ(bodies[7], "after the long one");
}

INSTANTIATE_TEST_SUITE_P(Log, DebugLogModes, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Buffered" : "Unbuffered";
                         });

// ThreadPrintf takes the thread id as an argument, so one thread can play all the others here.
// Column 1 gives four blanks and column 2 eight; the creator and an id that was never registered
// get none.
TEST_F(DebugLogTest, ThreadColumnsIndentFourBlanksEach)
{
    StartLog("DebugLevel 1\nBufferedLog 0\n");
    const QWORD kFirst = 0x1111, kSecond = 0x2222, kStranger = 0x3333, kThird = 0x4444;
    EXPECT_EQ(DbgNewThread(kFirst), 1);
    EXPECT_EQ(DbgNewThread(kSecond), 1);
    DbgPrintf(1, "creator");
    pDbg->ThreadPrintf(kFirst, 1, "first");
    pDbg->ThreadPrintf(kSecond, 1, "second");
    pDbg->ThreadPrintf(kStranger, 1, "stranger");
    EXPECT_EQ(DbgDelThread(kFirst), 1);
    EXPECT_EQ(DbgDelThread(kFirst), 0);
    EXPECT_EQ(DbgNewThread(kThird), 1); // the freed column 1 is taken again
    pDbg->ThreadPrintf(kThird, 1, "third");
    // kThird holds column 1 and kSecond column 2, so these five ids bring the registered ones to
    // seven. The creator's unindented column is the eighth, and the next id is refused.
    for (QWORD id = 0x5000; id < 0x5005; ++id) EXPECT_EQ(DbgNewThread(id), 1);
    EXPECT_EQ(DbgNewThread(0x6000), 0); // all eight columns taken

    std::vector<std::string> lines = StopAndReadLines(drvLog + "QVDrv.txt");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Parse(lines[4]).body, "creator");
    EXPECT_EQ(Parse(lines[5]).body, "    first");
    EXPECT_EQ(Parse(lines[6]).body, "        second");
    EXPECT_EQ(Parse(lines[7]).body, "stranger");
    EXPECT_EQ(Parse(lines[8]).body, "    third");
}

// Twenty bytes make two lines, offsets 0000 and 0010 in hexadecimal, the second with the four
// bytes left over. Each byte is followed by a blank, the last one too. A length of zero writes no
// line, so only two lines follow the four of the start.
TEST_F(DebugLogTest, DumpWritesSixteenBytesALine)
{
    StartLog("DebugLevel 1\nBufferedLog 0\n");
    BYTE data[20];
    for (int i = 0; i < 20; ++i) data[i] = static_cast<BYTE>(i);
    DbgDump(1, data, 20);
    DbgDump(1, data, 0);
    DbgDump(2, data, 20); // above the level

    std::vector<std::string> lines = StopAndReadLines(drvLog + "QVDrv.txt");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Parse(lines[4]).body, "0000 : 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ");
    EXPECT_EQ(Parse(lines[5]).body, "0010 : 10 11 12 13 ");
}

TEST_F(DebugLogTest, SavePathWithoutSlashHoldsTheLog)
{
    // MakeFolder returns the path with a closing slash, while the configuration gets it without
    // one. The slash must be added on reading, because file names are appended directly to
    // szSavePath.
    std::string save = temp.MakeFolder("save");
    StartLog("DebugLevel 1\nBufferedLog 0\nSavePath " + temp.path("save") + "\n");
    EXPECT_EQ(std::string(szSavePath), save);
    EXPECT_EQ(std::string(szLogFile), save + "QVDrv.txt");
    DbgPrintf(1, "here");
    std::vector<std::string> lines = StopAndReadLines(save + "QVDrv.txt");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Parse(lines[4]).body, "here");
}

// A relative SavePath would be the front end's working folder: the shipped folder stays.
TEST_F(DebugLogTest, RelativeSavePathIsPassedOver)
{
    for (const char* save : {"logs", "./logs", "../logs", "logs/"}) {
        StartLog(std::string("DebugLevel 1\nBufferedLog 0\nSavePath ") + save + "\n");
        EXPECT_EQ(std::string(szSavePath), drvLog) << save;
        std::string log;
        for (const std::string& line : StopAndReadLines(drvLog + "QVDrv.txt")) log += line + "\n";
        EXPECT_NE(log.find(std::string("SavePath ") + save + ": not an absolute folder, passed over"), std::string::npos)
            << log;
        // Removed so that the next round reads a log written in that round alone.
        unlink((drvLog + "QVDrv.txt").c_str());
    }
}

// Several threads fill the 512 KiB ring many times over: every line must arrive whole,
// once, and in each thread's order.
TEST_F(DebugLogTest, BufferedRingKeepsEveryLineOfSeveralWriters)
{
    // 6 threads with 4000 lines each give 24000 lines and roughly 2 MB of filler, so the writers
    // must wrap the ring and share it with the writer thread as it drains.
    StartLog("DebugLevel 1\nBufferedLog 1\n");
    const int kThreads = 6, kLines = 4000;
    // Captures nothing, so that it converts to the plain function pointer CreateQvThread takes;
    // the thread's number travels in the pointer argument itself.
    auto body = [](void* p) -> void* {
        int t = static_cast<int>(reinterpret_cast<intptr_t>(p));
        DbgNewThread(GetCurrentQvThreadId());
        for (int n = 0; n < kLines; ++n) {
            std::string filler(static_cast<size_t>((n * 31 + t * 17) % 180), static_cast<char>('a' + (n + t) % 26));
            // The closing bar shows that the line was not cut: without it the pattern below does
            // not match.
            DbgPrintf(1, "T%d #%d %s|", t, n, filler.c_str());
        }
        DbgDelThread(GetCurrentQvThreadId());
        return nullptr;
    };
    QV_THREAD threads[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_TRUE(CreateQvThread(&threads[t], body, reinterpret_cast<void*>(static_cast<intptr_t>(t)), nullptr));
    }
    // All writers must have ended before the log is stopped and read, or lines would still be
    // arriving.
    for (QV_THREAD& h : threads) WaitQvThread(h);

    std::vector<std::string> lines = StopAndReadLines(drvLog + "QVDrv.txt");
    ASSERT_EQ(lines.size(), 4u + kThreads * kLines);
    std::map<int, int> nextOf;
    // Holds the indentation of each thread's first line, which its later lines must repeat. Two
    // threads may share a value, since a thread that ends frees its column for one that registers
    // later.
    std::map<int, size_t> indentOf;
    const std::regex text(" *T([0-9]+) #([0-9]+) ([a-z]*)\\|");
    // The first four lines come from InitializeDbg and do not have the writers' format.
    for (size_t i = 4; i < lines.size(); ++i) {
        std::string body = Parse(lines[i]).body;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(body, m, text)) << "torn line " << i << ": " << lines[i];
        int t = std::stoi(m[1]), n = std::stoi(m[2]);
        // The count starts at 0 for a thread not seen yet. A lost, doubled or swapped line makes n
        // differ from it at once; only lines missing at a thread's end are left to the final loop.
        ASSERT_EQ(n, nextOf[t]++) << "thread " << t << " lost or reordered a line";
        std::string filler = m[3];
        ASSERT_EQ(filler, std::string(static_cast<size_t>((n * 31 + t * 17) % 180), static_cast<char>('a' + (n + t) % 26)));
        size_t indent = body.find('T');
        EXPECT_EQ(indent % 4, 0u);
        EXPECT_GE(indent, 4u);
        if (!indentOf.count(t)) indentOf[t] = indent;
        EXPECT_EQ(indentOf[t], indent);
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextOf[t], kLines);
}
