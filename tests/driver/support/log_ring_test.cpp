// The log ring's offsets: whatever the drain schedule, the drained bytes are exactly the
// lines written, in order, each in one piece.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver/support/log_ring.h"

namespace {

// Copies out what the ring holds; the release comes later, as with the writer thread,
// which writes the file between taking and releasing.
CLogRing::Pending Take(const CLogRing& ring, std::string* pOut)
{
    CLogRing::Pending pending = ring.TakePending();
    pOut->append(pending.pFirst, pending.dwFirstLength);
    pOut->append(pending.pSecond, pending.dwSecondLength);
    return pending;
}

void Drain(CLogRing& ring, std::string* pOut) { ring.Release(Take(ring, pOut)); }

// Line i: a header naming it, then filler to a length between 20 and 256.
std::string MakeLine(int i)
{
    std::string line = "#" + std::to_string(i) + ":";
    size_t length = 20 + static_cast<size_t>((i * 7919) % 237);
    line.resize(length - 2, static_cast<char>('a' + i % 26));
    return line + "\r\n";
}

struct Schedule {
    const char* name;
    int drainEvery;  // 0: only when the ring has no room
    int releaseLag;  // lines written between taking and releasing a drain
};

void PrintTo(const Schedule& c, std::ostream* os) { *os << c.name; }

class LogRingSchedules : public ::testing::TestWithParam<Schedule> {};

} // namespace

TEST_P(LogRingSchedules, DrainedBytesEqualTheLinesWritten)
{
    CLogRing ring(4096);
    ASSERT_TRUE(ring.IsAllocated());
    const Schedule& schedule = GetParam();
    std::string written, drained;
    CLogRing::Pending outstanding{};
    int lagLeft = -1; // -1: nothing taken and unreleased
    for (int i = 0; i < 3000; ++i) {
        std::string line = MakeLine(i);
        ASSERT_LE(line.size(), CLogRing::kLineRoom);
        int stalls = 0;
        while (!ring.HasRoomForLine()) {
            if (lagLeft >= 0) {
                ring.Release(outstanding);
                lagLeft = -1;
            } else {
                Drain(ring, &drained);
            }
            ASSERT_LT(++stalls, 4) << "a drain must make room";
        }
        std::memcpy(ring.WritePointer(), line.data(), line.size());
        ring.CheckUpdate(static_cast<DWORD>(line.size()));
        written += line;
        if (lagLeft >= 0 && lagLeft-- == 0) {
            ring.Release(outstanding);
            lagLeft = -1;
        }
        if (schedule.drainEvery && i % schedule.drainEvery == 0 && lagLeft < 0) {
            outstanding = Take(ring, &drained);
            lagLeft = schedule.releaseLag;
        }
    }
    if (lagLeft >= 0) ring.Release(outstanding);
    Drain(ring, &drained);
    Drain(ring, &drained);
    ASSERT_EQ(drained.size(), written.size());
    EXPECT_TRUE(drained == written);
}

INSTANTIATE_TEST_SUITE_P(Drains, LogRingSchedules,
                         ::testing::Values(Schedule{"OnlyWhenFull", 0, 0}, Schedule{"EveryLine", 1, 0},
                                           Schedule{"EveryThirdLine", 3, 0}, Schedule{"EveryTwentiethLine", 20, 0},
                                           Schedule{"ReleasedAfterFurtherLines", 4, 3},
                                           Schedule{"ReleasedLate", 9, 8}),
                         [](const ::testing::TestParamInfo<Schedule>& info) { return info.param.name; });

// Filled from the base before anything is drained, the ring must refuse a line rather
// than wrap its write offset onto the unread data at the base.
TEST(LogRing, FullRingNeverReadsAsEmpty)
{
    CLogRing ring(1024);
    std::string line(200, 'x');
    line += "\r\n";
    DWORD dwWritten = 0;
    while (ring.HasRoomForLine()) {
        std::memcpy(ring.WritePointer(), line.data(), line.size());
        ring.CheckUpdate(static_cast<DWORD>(line.size()));
        dwWritten += static_cast<DWORD>(line.size());
        ASSERT_LT(dwWritten, 1024u);
    }
    CLogRing::Pending pending = ring.TakePending();
    EXPECT_EQ(pending.dwFirstLength + pending.dwSecondLength, dwWritten);
}
