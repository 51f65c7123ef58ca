// A cancel reaches the job's pipes: waits that run across two stages (a writer that
// waits for room in one pipe while that pipe's reader waits on another, which no single
// pipe can see as a stall) end on DoCancel, a reader that the cancel cut inside a packet
// reads the job's end and never the bytes behind it, and a second caller that waits for
// the device's hold behind a call parked on such pipes gets it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <vector>

#include "driver/api/job_call_hold.h"
#include "driver/api/scan_control.h"
#include "driver/support/status_codes.h"
#include "tests/driver/pipeline/packet_fixture.h"

// Named: the tests of this folder share one unit.
namespace cancel_pipes {

constexpr long long kMiB = 1 << 20;
// A bound against a hang, not a measure of speed.
constexpr auto kBound = std::chrono::seconds(5);

// A live job with two pipes of 4 MiB that never grow, listed as the job's pipes: A from
// the upstream stage to the downstream one, B beside it.
class TwoStageJob : public PipeJob {
public:
    TwoStageJob() : a(Pipe(0, 0)), b(Pipe(0, 0))
    {
        item.pPipes[0] = a;
        item.pPipes[1] = b;
        item.blJobLive = 1;
    }
    ~TwoStageJob()
    {
        // The job end would; the fixture owns them.
        item.pPipes[0] = item.pPipes[1] = nullptr;
        a->Close();
        b->Close();
    }
    // Fills A, so that a writer waits for room in it.
    void FillA()
    {
        const std::vector<unsigned char> bytes(static_cast<size_t>(a->FreeSize()), 3);
        ASSERT_EQ(a->Write(static_cast<unsigned>(bytes.size()), bytes.data()), 1);
    }

    CExtPipe* a;
    CExtPipe* b;
};

// Whether the call ends within the bound from the cancel.
bool EndsBy(std::future<int>& f, std::chrono::steady_clock::time_point deadline)
{
    return f.wait_until(deadline) == std::future_status::ready;
}

std::chrono::steady_clock::time_point Deadline()
{
    return std::chrono::steady_clock::now() + kBound;
}

// The upstream stage waits for room in A (its reader is the downstream stage, which
// waits for B), the downstream stage waits on B (whose writer is the upstream stage).
// Each way either side waits; DoCancel ends both and nothing more passes either pipe.
TEST(CancelReachesPipes, EndsWaitsThatRunAcrossTwoStages)
{
    using Call = std::function<int(CExtPipe&)>;
    const std::vector<unsigned char> more(kMiB, 5);
    const struct {
        const char* name;
        Call call;
    } writers[] = {
        {"write", [&](CExtPipe& p) { return p.Write(kMiB, more.data()); }},
        {"reserve", [](CExtPipe& p) { return p.ReserveWrite(kMiB) ? 1 : 0; }},
        {"wait for free space", [](CExtPipe& p) { return p.WaitFree(kMiB), 0; }},
    };
    const struct {
        const char* name;
        Call call;
    } readers[] = {
        {"header read",
         [](CExtPipe& p) {
             CExtPipe_PacketHeader header;
             ReadPacketHeader(&p, &header);
             return header.dwType == PIPE_PACKET_RELEASE && header.blJobFinished ? 0 : 1;
         }},
        {"peek", [](CExtPipe& p) {
             unsigned dwSpan = 0;
             return p.PeekRead(64, &dwSpan) ? 1 : 0;
         }},
        {"wait for data", [](CExtPipe& p) { return p.WaitData(64), 0; }},
    };
    for (const auto& w : writers) {
        for (const auto& r : readers) {
            SCOPED_TRACE(std::string(w.name) + " into A, " + r.name + " on B");
            TwoStageJob job;
            job.FillA();
            auto upstream = std::async(std::launch::async, [&] { return w.call(*job.a); });
            auto downstream = std::async(std::launch::async, [&] { return r.call(*job.b); });
            ASSERT_EQ(upstream.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
                << "the upstream stage must wait for room";
            ASSERT_EQ(downstream.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
                << "the downstream stage must wait for data";
            EXPECT_FALSE(job.a->IsClosed() || job.b->IsClosed()) << "no single pipe sees this wait";

            DoCancel(&job.item);
            const auto deadline = Deadline();
            const bool blUpstream = EndsBy(upstream, deadline), blDownstream = EndsBy(downstream, deadline);
            if (!blUpstream || !blDownstream) {
                // Let the test end to say so.
                job.a->Close();
                job.b->Close();
            }
            EXPECT_TRUE(blUpstream) << "the cancel left the writer waiting for room";
            EXPECT_TRUE(blDownstream) << "the cancel left the reader waiting for data";
            EXPECT_EQ(upstream.get(), 0);
            EXPECT_EQ(downstream.get(), 0);
            EXPECT_EQ(job.a->FailureStatus(), -MOKU_READ_ABORT);
            EXPECT_EQ(job.a->Read(64, nullptr), 0) << "a cancelled pipe hands out nothing it held";
            EXPECT_EQ(job.b->Write(64, more.data()), 0);
        }
    }
}

// The reader took a header and waits for its payload, half of which is there, when the
// cancel comes: its next header read is the job's end with the cancel's status, never
// the half payload read as a header (whose size would then size the next buffer).
TEST(CancelReachesPipes, AReaderCutInsideAPacketReadsTheJobEnd)
{
    TwoStageJob job;
    const Packet packet = ImagePacket(Pattern(2 * kMiB, 9));
    ASSERT_EQ(job.b->Write(kPacketHeaderSize, reinterpret_cast<const unsigned char*>(&packet.header)), 1);
    ASSERT_EQ(job.b->Write(kMiB, packet.payload.data()), 1);
    CExtPipe_PacketHeader header;
    ReadPacketHeader(job.b, &header);
    ASSERT_EQ(header.dwSize, packet.header.dwSize);
    std::vector<unsigned char> payload(header.dwSize);
    auto reader = std::async(std::launch::async, [&] { return job.b->Read(header.dwSize, payload.data()); });
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    DoCancel(&job.item);
    const bool blEnded = EndsBy(reader, Deadline());
    if (!blEnded) job.b->Close();
    ASSERT_TRUE(blEnded);
    EXPECT_EQ(reader.get(), 0);
    CExtPipe_PacketHeader next;
    ReadPacketHeader(job.b, &next);
    EXPECT_EQ(next.dwType, static_cast<DWORD>(PIPE_PACKET_RELEASE));
    EXPECT_EQ(next.blJobFinished, 1);
    EXPECT_EQ(next.lStatusLong, -MOKU_READ_ABORT);
}

// A caller's call holds the device while it waits on stalled pipes (a page end reading
// the job's end); a second caller cancels without the hold, as a cancel does, and then
// waits for the hold, as a close does: it gets it once the parked call returns.
TEST(CancelReachesPipes, AHoldParkedOnStalledPipesIsReleasedByACancelFromAnotherThread)
{
    TwoStageJob job;
    job.FillA();
    auto upstream = std::async(std::launch::async, [&] {
        const std::vector<unsigned char> more(kMiB, 5);
        return job.a->Write(kMiB, more.data());
    });
    std::promise<void> held;
    auto parked = std::async(std::launch::async, [&] {
        JobCallHold hold(&job.item);
        held.set_value();
        CExtPipe_PacketHeader header;
        ReadPacketHeader(job.b, &header);
        return header.blJobFinished ? 0 : 1;
    });
    held.get_future().wait();
    auto closer = std::async(std::launch::async, [&] {
        {
            JobCallHold probe(&job.item, false);
            if (probe.Held()) return 1;
        }
        DoCancel(&job.item);
        JobCallHold hold(&job.item);
        return hold.Held() ? 0 : 1;
    });
    const auto deadline = Deadline();
    const bool blClosed = EndsBy(closer, deadline);
    if (!blClosed) {
        job.a->Close();
        job.b->Close();
    }
    EXPECT_TRUE(blClosed) << "the second caller parks behind the held call";
    EXPECT_TRUE(EndsBy(parked, deadline));
    EXPECT_TRUE(EndsBy(upstream, deadline));
    EXPECT_EQ(closer.get(), 0);
    EXPECT_EQ(parked.get(), 0);
    EXPECT_EQ(upstream.get(), 0);
}

}  // namespace cancel_pipes
