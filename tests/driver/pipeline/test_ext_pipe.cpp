// The byte pipe: sizing, growth and its limits, disk mode, waits of writer and reader
// and their stall (each waiting for what the other cannot give), and byte-exact transport
// between a concurrent writer and reader.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/pipe/packet_header.h"
#include "tests/sampling/run_seed.h"

namespace {

constexpr long long kMiB = 1024 * 1024;

// A job context that bounds a pipe's memory by the hard limit alone.
struct ItemWithLimit : CScannerManagerScannerItem {
    explicit ItemWithLimit(long long llHardLimit) : CScannerManagerScannerItem{}
    {
        dwPipeMemoryUsageDivider = 2;
        llPipeDiskModeHardLimit = llHardLimit;
    }
};

std::vector<unsigned char> Pattern(size_t n, unsigned salt)
{
    std::vector<unsigned char> v(n);
    std::mt19937 rng(salt);
    for (auto& b : v) b = static_cast<unsigned char>(rng());
    return v;
}

// Reads n bytes in pieces, so that a writer waiting for space is served meanwhile.
std::vector<unsigned char> ReadAll(CExtPipe& pipe, size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t pos = 0; pos < n;) {
        const size_t piece = std::min<size_t>(n - pos, 300 * 1024);
        EXPECT_EQ(pipe.Read(static_cast<unsigned>(piece), v.data() + pos), 1);
        pos += piece;
    }
    return v;
}

// Polls until the condition holds or a generous time has passed.
template <typename F>
bool Eventually(F f)
{
    for (int i = 0; i < 2000; ++i) {
        if (f()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return f();
}

struct SizingCase {
    long long llMinimum, llMaximum;
    long long llRoundedMinimum, llRoundedMaximum, llTotal;
};

TEST(ExtPipeSizing, RoundsToWholeBlocksPlusOneAndStartsWithTwoBlocksAtLeast)
{
    const SizingCase cases[] = {
        {0, 0, 2 * kMiB, 2 * kMiB, 4 * kMiB},
        {4 * kMiB, 3 * kMiB, 6 * kMiB, 6 * kMiB, 6 * kMiB},
        {5 * kMiB, 9 * kMiB, 6 * kMiB, 10 * kMiB, 6 * kMiB},
        {kMiB, 20 * kMiB, 2 * kMiB, 22 * kMiB, 4 * kMiB},
    };
    ItemWithLimit item(64 * kMiB);
    for (const SizingCase& c : cases) {
        CExtPipe pipe(&item, c.llMinimum, c.llMaximum);
        EXPECT_FALSE(pipe.IsDiskMode());
        EXPECT_EQ(pipe.MinimumSize(), c.llRoundedMinimum) << c.llMinimum;
        EXPECT_EQ(pipe.MaximumSize(), c.llRoundedMaximum) << c.llMaximum;
        EXPECT_EQ(pipe.TotalSize(), c.llTotal);
        EXPECT_EQ(pipe.FreeSize(), c.llTotal);
    }
    // The memory share caps the maximum; below the minimum the pipe goes to disk.
    ItemWithLimit capped(7 * kMiB);
    CExtPipe pipe(&capped, 0, 40 * kMiB);
    EXPECT_EQ(pipe.MaximumSize(), 7 * kMiB);
}

TEST(ExtPipeGrowth, GrowsBlockByBlockUpToTheMaximumThenWaitsForTheReader)
{
    ItemWithLimit item(64 * kMiB);
    CExtPipe pipe(&item, 0, 6 * kMiB);  // ring of 4 MiB, at most 8 MiB
    const auto data = Pattern(9 * kMiB, 1);
    pipe.Write(5 * kMiB, data.data());  // one more block
    EXPECT_EQ(pipe.TotalSize(), 6 * kMiB);

    std::atomic<bool> blDone{false};
    std::thread writer([&] {
        pipe.Write(4 * kMiB, data.data() + 5 * kMiB);  // grows to 8 MiB, then must wait
        blDone = true;
    });
    ASSERT_TRUE(Eventually([&] { return pipe.TotalSize() == 8 * kMiB; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(blDone) << "a write beyond the maximum waits for the reader";
    std::vector<unsigned char> got = ReadAll(pipe, 9 * kMiB);
    writer.join();
    EXPECT_TRUE(blDone);
    EXPECT_EQ(pipe.TotalSize(), 8 * kMiB);
    EXPECT_TRUE(got == data);
}

// Unread data that follow the write position inside the write block must never be
// split by a new block: the writer waits instead and nothing is lost or reordered.
TEST(ExtPipeGrowth, NeverInsertsABlockInFrontOfUnreadDataInTheWriteBlock)
{
    struct Case {
        const char* name;
        long long llConsumed;  // read before the second write
    };
    const Case cases[] = {
        {"reader ahead inside the write block", kMiB + 1000},
        {"ring full, positions meet", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemWithLimit item(64 * kMiB);
        CExtPipe pipe(&item, 0, 8 * kMiB);  // ring of 4 MiB, room to grow
        const auto data = Pattern(6 * kMiB, 2);
        pipe.Write(4 * kMiB, data.data());  // fills the ring exactly: the writer is back in block 0
        std::vector<unsigned char> got(data.size());
        size_t read = 0;
        if (c.llConsumed) {
            ASSERT_EQ(pipe.Read(static_cast<unsigned>(c.llConsumed), got.data()), 1);
            read = c.llConsumed;
        }
        const long long llTotalBefore = pipe.TotalSize();
        std::thread writer([&] { pipe.Write(2 * kMiB, data.data() + 4 * kMiB); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(pipe.TotalSize(), llTotalBefore) << "no block inserted into unread data";
        const auto rest = ReadAll(pipe, got.size() - read);
        std::copy(rest.begin(), rest.end(), got.begin() + read);
        writer.join();
        EXPECT_TRUE(got == data);
        EXPECT_EQ(pipe.DataSize(), 0);
    }
}

TEST(ExtPipeDiskMode, HoldsExactlyTheMaximumInATemporaryFileAndWrapsAtItsEnd)
{
    ItemWithLimit item(kMiB);  // below any minimum
    CExtPipe pipe(&item, 0, 3 * kMiB);
    ASSERT_TRUE(pipe.IsDiskMode());
    EXPECT_EQ(pipe.TotalSize(), 4 * kMiB);
    EXPECT_EQ(pipe.MinimumSize(), 4 * kMiB);
    const auto data = Pattern(7 * kMiB, 3);
    pipe.Write(3 * kMiB, data.data());
    std::vector<unsigned char> got = ReadAll(pipe, 3 * kMiB);
    pipe.Write(2 * kMiB, data.data() + 3 * kMiB);  // crosses the end of the file
    EXPECT_EQ(pipe.TotalSize(), 4 * kMiB) << "disk mode never grows";
    std::vector<unsigned char> rest = ReadAll(pipe, 2 * kMiB);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin()));
    EXPECT_EQ(pipe.EnlargeBuffer(1), 0);
}

TEST(ExtPipeRead, NoWaitAndDiscardingReads)
{
    ItemWithLimit item(64 * kMiB);
    CExtPipe pipe(&item, 0, 0);
    unsigned char header[kPacketHeaderSize];
    pipe.blNoWait = 1;
    EXPECT_EQ(pipe.Read(kPacketHeaderSize, header), 0);
    const auto data = Pattern(40, 4);
    pipe.Write(20, data.data());
    EXPECT_EQ(pipe.Read(kPacketHeaderSize, header), 0);
    EXPECT_EQ(pipe.DataSize(), 20) << "a short no-wait read takes nothing";
    pipe.blNoWait = 0;
    EXPECT_EQ(pipe.Read(8, nullptr), 1);
    EXPECT_EQ(pipe.FreeSize(), pipe.TotalSize() - 12);
    pipe.Write(20, data.data() + 20);
    const auto got = ReadAll(pipe, 32);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 8));
}

TEST(ExtPipePages, PageLimitHoldsTheWriterUntilAPageIsTakenAndSpaceIsFree)
{
    ItemWithLimit item(64 * kMiB);
    CExtPipe pipe(&item, 0, 8 * kMiB);  // ring of 4 MiB: space alone never makes it busy here
    pipe.SetMaximumPageCount(2);
    const auto data = Pattern(2 * kMiB, 5);
    pipe.Write(kMiB, data.data());
    pipe.IncreasePageCount();
    EXPECT_EQ(pipe.IsHighUsage(), 0);
    pipe.Write(kMiB, data.data() + kMiB);
    pipe.IncreasePageCount();
    EXPECT_EQ(pipe.IsHighUsage(), 1);

    std::atomic<bool> blReleased{false};
    std::thread writer([&] {
        pipe.WaitToLowUsage();  // needs the whole 4 MiB ring free and at most one page
        blReleased = true;
    });
    std::vector<unsigned char> got = ReadAll(pipe, 2 * kMiB);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(blReleased) << "space alone is not enough while two pages sit in the pipe";
    pipe.DecreasePageCount();
    ASSERT_TRUE(Eventually([&] { return blReleased.load(); }));
    writer.join();
    EXPECT_EQ(pipe.IsHighUsage(), 0);
    pipe.Reset();
    EXPECT_EQ(pipe.PageCount(), 0u);
    EXPECT_EQ(pipe.DataSize(), 0);
}

// Close ends every kind of wait: each blocked call returns with nothing taken or written.
TEST(ExtPipeClose, WakesTheBlockedReaderAndWriter)
{
    struct Case {
        const char* name;
        long long llPrefill;                 // bytes written before the blocked call
        std::function<int(CExtPipe&)> call;  // the call that blocks; its answer after the close
        int nAfterClose;
    };
    const Case cases[] = {
        {"read on an empty pipe", 0, [](CExtPipe& p) { return p.Read(kPacketHeaderSize, nullptr); }, 0},
        {"read of more than is there", 100, [](CExtPipe& p) { return p.Read(200, nullptr); }, 0},
        {"peek on an empty pipe",
         0,
         [](CExtPipe& p) {
             unsigned dwSpan = 1;
             return p.PeekRead(64, &dwSpan) == nullptr && dwSpan == 0 ? 0 : 1;
         },
         0},
        {"header read on an empty pipe",
         0,
         [](CExtPipe& p) {
             CExtPipe_PacketHeader header;
             ReadPacketHeader(&p, &header);
             return header.dwType == PIPE_PACKET_RELEASE && header.blJobFinished ? 0 : 1;
         },
         0},
        {"write into a full pipe at its maximum",
         4 * kMiB,
         [](CExtPipe& p) {
             const std::vector<unsigned char> more(kMiB, 7);
             return p.Write(kMiB, more.data());
         },
         0},
        {"wait for free space",
         4 * kMiB,
         [](CExtPipe& p) {
             p.WaitFree(kMiB);
             return 0;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemWithLimit item(64 * kMiB);
        CExtPipe pipe(&item, 0, 3 * kMiB);  // a ring of 4 MiB that cannot grow
        const auto data = Pattern(static_cast<size_t>(c.llPrefill), 6);
        if (c.llPrefill) {
            ASSERT_EQ(pipe.Write(static_cast<unsigned>(c.llPrefill), data.data()), 1);
        }
        std::atomic<bool> blReturned{false};
        std::atomic<int> nAnswer{-1};
        std::thread waiter([&] {
            nAnswer = c.call(pipe);
            blReturned = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(blReturned) << "the call must wait while the pipe is open";
        pipe.Close();
        ASSERT_TRUE(Eventually([&] { return blReturned.load(); })) << "close must wake it";
        waiter.join();
        EXPECT_EQ(nAnswer, c.nAfterClose);
        EXPECT_EQ(pipe.DataSize(), c.llPrefill) << "a woken call takes and adds nothing";
        EXPECT_TRUE(pipe.IsClosed());
    }
}

// A writer streams until the pipe closes under it; the reader still gets every byte the
// writer was told it delivered, in order, and then the end.
TEST(ExtPipeClose, KeepsEveryByteWrittenBeforeIt)
{
    ItemWithLimit item(64 * kMiB);
    CExtPipe pipe(&item, 0, 3 * kMiB);
    const auto data = Pattern(16 * kMiB, 7);  // more than the reader takes and the ring holds
    constexpr unsigned kChunk = 96 * 1024 + 13;  // chunks that straddle block ends
    std::atomic<size_t> delivered{0};
    std::thread writer([&] {
        for (size_t pos = 0; pos + kChunk <= data.size(); pos += kChunk) {
            if (!pipe.Write(kChunk, data.data() + pos)) return;
            delivered = pos + kChunk;
        }
    });
    std::vector<unsigned char> got(data.size());
    size_t read = 0;
    constexpr unsigned kTake = 50 * 1000;
    for (; read < 6 * kMiB; read += kTake) ASSERT_EQ(pipe.Read(kTake, got.data() + read), 1);
    pipe.Close();  // the writer is mid-stream: waiting for room or copying
    writer.join();
    const long long llLeft = pipe.DataSize();
    ASSERT_EQ(pipe.Read(static_cast<unsigned>(llLeft), got.data() + read), 1);
    read += static_cast<size_t>(llLeft);
    EXPECT_EQ(pipe.Read(1, got.data() + read), 0) << "then the end";
    EXPECT_EQ(read, delivered.load());
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + read, data.begin()));
    EXPECT_EQ(pipe.Write(1, data.data()), 0) << "a closed pipe takes no new bytes";
    EXPECT_EQ(pipe.DataSize(), 0);

    pipe.Reset();
    EXPECT_FALSE(pipe.IsClosed()) << "a reset pipe is open again";
    EXPECT_EQ(pipe.Write(8, data.data()), 1);
}

// A writer that hands over its last bytes and closes at once, as a pipeline thread does
// when it ends: a reader already waiting for those bytes still gets them, then the end.
TEST(ExtPipeClose, AWaitingReaderGetsTheLastBytesBeforeTheEnd)
{
    const auto data = Pattern(kPacketHeaderSize, 9);
    for (int run = 0; run < 100; ++run) {
        SCOPED_TRACE(run);
        ItemWithLimit item(64 * kMiB);
        CExtPipe pipe(&item, 0, 3 * kMiB);
        std::vector<unsigned char> got(kPacketHeaderSize);
        std::atomic<int> nRead{-1};
        std::thread reader([&] { nRead = pipe.Read(kPacketHeaderSize, got.data()); });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(pipe.Write(kPacketHeaderSize, data.data()), 1);
        pipe.Close();
        reader.join();
        ASSERT_EQ(nRead, 1);
        EXPECT_EQ(got, data);
        EXPECT_EQ(pipe.Read(1, got.data()), 0) << "then the end";
    }
}

TEST(ExtPipePackets, HeaderAndPageInformationLayouts)
{
    CExtPipe_PacketHeader h = MakePacketHeader(PIPE_PACKET_RELEASE, 1);
    h.lStatusLong = -3101;
    h.blJobFinished = 1;
    BYTE raw[kPacketHeaderSize];
    std::memcpy(raw, &h, sizeof raw);
    EXPECT_EQ(raw[0], 4);
    EXPECT_EQ(raw[4], 1);
    int32_t status;
    std::memcpy(&status, raw + 16, 4);
    EXPECT_EQ(status, -3101);
    EXPECT_EQ(raw[24], 1);

    PageInformation info{};
    info.dwWidth = 1700;
    info.dwHeight = 2200;
    info.dwSize = 3740000;
    info.wJPEGDRI = 7;
    info.dwBytesPerLine = 1700;
    info.dwScanMode = 2;
    for (int i = 0; i < 128; ++i) info.bTables[i] = static_cast<BYTE>(i);
    BYTE payload[kPageInfoSize];
    EncodePageInformation(info, payload);
    DWORD v;
    std::memcpy(&v, payload + 14, 4);
    EXPECT_EQ(v, 1700u);  // bytes per line after the 2-byte restart interval
    EXPECT_EQ(payload[22], 0);
    EXPECT_EQ(payload[149], 127);
    const PageInformation back = DecodePageInformation(payload);
    EXPECT_EQ(back.dwSize, info.dwSize);
    EXPECT_EQ(back.wJPEGDRI, 7);
    EXPECT_EQ(back.dwScanMode, 2u);
}

// One writer and one reader with unrelated chunk sizes, through growth, block wraps and
// the file ring: the reader gets every byte in order. In place, the writer fills reserved
// room itself (committing a little less than it reserved now and then) and the reader
// takes spans it peeked at; where the room or the span is not in one block, or in disk
// mode, both go through Write and Read.
struct StreamCase {
    const char* name;
    long long llHardLimit;
    long long llMinimum, llMaximum;
    bool blInPlace;
};

class ExtPipeStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ExtPipeStream, ConcurrentWriterAndReaderAreByteExact)
{
    const StreamCase& c = GetParam();
    ItemWithLimit item(c.llHardLimit);
    CExtPipe pipe(&item, c.llMinimum, c.llMaximum);
    const auto data = Pattern(24 * kMiB + 12345, 6);
    std::atomic<size_t> nReserved{0}, nPeeked{0};
    // The sizes of the pieces written and read are random, others each run.
    std::thread writer([&] {
        std::mt19937 rng(run_seed::For(7));
        size_t pos = 0;
        while (pos < data.size()) {
            size_t n = std::min<size_t>(data.size() - pos, 1 + rng() % (900 * 1024));
            unsigned char* p = c.blInPlace ? pipe.ReserveWrite(static_cast<unsigned>(n)) : nullptr;
            if (p) {
                if (rng() % 3 == 0) n -= n / 4;
                std::memcpy(p, data.data() + pos, n);
                pipe.CommitWrite(static_cast<unsigned>(n));
                ++nReserved;
            } else {
                pipe.Write(static_cast<unsigned>(n), data.data() + pos);
            }
            pos += n;
        }
    });
    std::vector<unsigned char> got(data.size());
    std::mt19937 rng(run_seed::For(8));
    size_t pos = 0;
    while (pos < got.size()) {
        size_t n = std::min<size_t>(got.size() - pos, 1 + rng() % (700 * 1024));
        unsigned span = 0;
        const unsigned char* p = c.blInPlace ? pipe.PeekRead(static_cast<unsigned>(n), &span) : nullptr;
        if (p) {
            ASSERT_GT(span, 0u);
            ASSERT_LE(span, n);
            std::memcpy(got.data() + pos, p, span);
            ASSERT_EQ(pipe.Read(span, nullptr), 1);
            n = span;
            ++nPeeked;
        } else {
            ASSERT_EQ(pipe.Read(static_cast<unsigned>(n), got.data() + pos), 1);
        }
        pos += n;
    }
    writer.join();
    EXPECT_TRUE(got == data);
    EXPECT_EQ(pipe.DataSize(), 0);
    EXPECT_EQ(pipe.FreeSize(), pipe.TotalSize());
    EXPECT_LE(pipe.TotalSize(), std::max(pipe.MaximumSize(), 4 * kMiB));
    if (c.blInPlace && !pipe.IsDiskMode()) {
        EXPECT_GT(nReserved.load(), 0u);
        EXPECT_GT(nPeeked.load(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ExtPipeStream,
                         testing::Values(StreamCase{"growth", 64 * kMiB, 0, 12 * kMiB, false},
                                         StreamCase{"fixed_ring", 64 * kMiB, 0, 0, false},
                                         StreamCase{"disk", kMiB, 0, 3 * kMiB, false},
                                         StreamCase{"growth_in_place", 64 * kMiB, 0, 12 * kMiB, true},
                                         StreamCase{"fixed_ring_in_place", 64 * kMiB, 0, 0, true},
                                         StreamCase{"disk_in_place", kMiB, 0, 3 * kMiB, true}),
                         [](const testing::TestParamInfo<StreamCase>& i) { return std::string(i.param.name); });

// A pipe of 4 MiB that never grows: a reader waits for `read` bytes after `before` were
// written and `pages` pages counted, then a writer (held to one page while more are there,
// as the I/O thread is) waits until the pipe's usage is low and writes `write` bytes. Both
// return within a bound; whether both got their bytes, and the pipe's failure status.
struct StallCase {
    const char* name;
    long long before, read, write;
    unsigned pages;
    bool stalls;
};

TEST(PipeStall, BothSidesWaitingForWhatTheOtherCannotGiveFailThePipe)
{
    const StallCase cases[] = {
        {"packet larger than the pipe", 0, 3 * kMiB, 5 * kMiB, 0, true},
        {"packet beside what the reader waits for", kMiB, 2 * kMiB, 3 * kMiB + kMiB / 2, 0, true},
        {"packet with room beside the reader's need", kMiB, 2 * kMiB, 2 * kMiB, 0, false},
        // The writer waits for a page to leave, the reader for bytes of the page it reads.
        {"pages over the writer's bound while the reader waits for data", kMiB, 2 * kMiB, kMiB, 2, true},
        {"pages at the writer's bound", kMiB, 2 * kMiB, kMiB, 1, false},
    };
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        ItemWithLimit item(64 * kMiB);
        CExtPipe pipe(&item, 0, 0);
        ASSERT_EQ(pipe.TotalSize(), 4LL * kMiB);
        pipe.SetMaximumPageCount(1);
        for (unsigned i = 0; i < c.pages; ++i) pipe.IncreasePageCount();
        std::vector<unsigned char> bytes(static_cast<size_t>(c.before + c.write), 7);
        if (c.before) {
            ASSERT_EQ(pipe.Write(static_cast<unsigned>(c.before), bytes.data()), 1);
        }
        std::vector<unsigned char> got(static_cast<size_t>(c.read));
        auto reader = std::async(std::launch::async, [&] { return pipe.Read(static_cast<unsigned>(c.read), got.data()); });
        // Whichever side waits second finds the other's wait.
        reader.wait_for(std::chrono::milliseconds(50));
        auto writer = std::async(std::launch::async, [&] {
            if (pipe.IsHighUsage()) pipe.WaitToLowUsage();
            return pipe.Write(static_cast<unsigned>(c.write), bytes.data() + c.before);
        });
        const bool writerEnded = writer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        const bool readerEnded = reader.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        // A side still waiting is let go, so that the test ends to say so.
        if (!writerEnded || !readerEnded) pipe.Close();
        EXPECT_TRUE(writerEnded) << "the writer waits for good";
        EXPECT_TRUE(readerEnded) << "the reader waits for good";
        const int wrote = writer.get(), read = reader.get();
        EXPECT_EQ(wrote == 1 && read == 1, !c.stalls);
        EXPECT_EQ(pipe.FailureStatus() != 0, c.stalls);
    }
}

}  // namespace
