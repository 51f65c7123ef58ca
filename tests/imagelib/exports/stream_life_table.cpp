// The stream-life table: every registered job × every moment a stream's life can meet.
//
// The faults it exists for, each of which failed it when put back:
// - a failed call: DeskewCropCont's undo not putting back the output image (the merged
//   carrier rows); a JPEG crop page's hold freeing, inside the strip exports it runs, a
//   block its own undo names again (a double free in the JpegCropCont rows); a JFIF strip
//   whose block's coding could not be read for memory starting a block of its own, so the
//   page came out in two;
// - another export between two calls: one crop family's engine state not set aside for
//   another's (30 of 31 rows);
// - two jobs of one name: a held side matched to its page by the name, the record, or
//   the record and first line alone.
#include "tests/imagelib/exports/stream_life_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "imagelib/services/library_state.h"
#include "imagelib/services/result_codes.h"
#include "tests/exports_hostile/failing_allocator.h"
#include "tests/sampling/run_seed.h"
#include "veltro/lifecycle_exports.h"

namespace {

std::vector<std::function<std::vector<StreamJob>()>>& Makers()
{
    static std::vector<std::function<std::vector<StreamJob>()>> makers;
    return makers;
}

std::vector<std::function<std::vector<StreamIntruder>()>>& IntruderMakers()
{
    static std::vector<std::function<std::vector<StreamIntruder>()>> makers;
    return makers;
}

enum class Moment { kFailedCall, kResetBetween, kLeft, kSlotsFull, kAnotherExportBetween, kNone };

const char* MomentName(Moment m)
{
    switch (m) {
    case Moment::kFailedCall: return "FailedCall";
    case Moment::kResetBetween: return "TerminateLibBetween";
    case Moment::kLeft: return "Left";
    case Moment::kSlotsFull: return "SlotsFull";
    case Moment::kAnotherExportBetween: return "AnotherExportBetween";
    case Moment::kNone: return "AsExpected";
    }
    return "";
}

struct Case {
    size_t job;
    Moment moment;
};

// The failing allocator as the table arms it around a call, paused by a row's own work: the
// allocations before a pause are added to those after it.
struct Armed {
    bool on = false;
    uint64_t failAt = 0;
    failing::Tally before;
} g_armed;

void ArmCall(uint64_t failAt)
{
    g_armed = {true, failAt, {}};
    failing::Arm(failAt);
}

failing::Tally DisarmCall()
{
    const failing::Tally after = failing::Disarm();
    g_armed.on = false;
    return {g_armed.before.allocations + after.allocations, g_armed.before.failed || after.failed};
}

// At most this many runs of a job with other exports' calls between its calls. Each run
// puts every other export's intruder in one gap of the job; over the runs each intruder
// moves on by a random step, another each run (tests/sampling/run_seed.h), so that with
// no more gaps than runs each meets every gap.
constexpr int kIntruderRounds = 4;

uint32_t SeedOf(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (const char ch : name) h = (h ^ uint8_t(ch)) * 16777619u;
    return h;
}

// The calls of a run that failed for memory, as the tail of a where.
std::string Describe(const std::string& failures)
{
    return failures.empty() ? "" : " (after calls failing: " + failures + ")";
}

std::string Describe(const std::vector<std::string>& done)
{
    std::string s;
    for (const std::string& d : done) s += (s.empty() ? "" : ", ") + d;
    return s.empty() ? "no other export yet" : s;
}

bool IsStreamEnded(const StreamCall& c) { return c.msg == SS_ILLEGALDATA && c.status == ERR_STREAMENDED; }
bool IsOutOfMemory(const StreamCall& c) { return c.msg == SS_LOWMEMORY && c.status == ERR_LOWMEMORY; }

// The calls from..calls-1 of a job in a library just opened, from a new run.
std::vector<StreamCall> FreshCalls(const StreamJob& job, int from)
{
    OpenFreshLibrary();
    std::unique_ptr<StreamRun> run = job.start();
    std::vector<StreamCall> calls;
    for (int i = from; i < job.calls; ++i) calls.push_back(run->Call(i));
    return calls;
}

class StreamLifeTable : public ::testing::TestWithParam<Case> {
protected:
    const StreamJob& Job() const { return StreamLifeJobs()[GetParam().job]; }

    // The uninterrupted job from its first call, with the allocations of each call counted.
    void CountedReference()
    {
        OpenFreshLibrary();
        std::unique_ptr<StreamRun> run = Job().start();
        std::vector<StreamCall>& calls = references_[0];
        for (int i = 0; i < Job().calls; ++i) {
            ArmCall(0);
            calls.push_back(run->Call(i));
            allocations_.push_back(DisarmCall().allocations);
        }
    }

    // The uninterrupted job from call `from` on (a call that begins a stream, or any call
    // of a job whose calls each describe their stream whole).
    const std::vector<StreamCall>& Reference(int from)
    {
        auto found = references_.find(from);
        if (found == references_.end()) found = references_.emplace(from, FreshCalls(Job(), from)).first;
        return found->second;
    }

    // Compares calls from..calls-1 of a run with the reference that starts at refFrom.
    void ExpectRest(StreamRun& run, int from, int refFrom, const std::string& where)
    {
        const std::vector<StreamCall>& ref = Reference(refFrom);
        for (int i = from; i < Job().calls; ++i)
            EXPECT_EQ(run.Call(i), ref[size_t(i - refFrom)]) << where << ", call " << i;
    }

    void TearDown() override { OpenFreshLibrary(); }

    std::map<int, std::vector<StreamCall>> references_;
    std::vector<uint64_t> allocations_;  // of each call, when counted
};

TEST_P(StreamLifeTable, AnswersAsTheUninterruptedJob)
{
    const StreamJob& job = Job();
    ASSERT_GT(job.calls, 0);
    if (GetParam().moment == Moment::kFailedCall) CountedReference();
    const std::vector<StreamCall> ref = Reference(0);
    switch (GetParam().moment) {
    case Moment::kNone: {
        const std::vector<StreamCall> expected = job.expected();
        ASSERT_EQ(expected.size(), ref.size());
        for (size_t i = 0; i < ref.size(); ++i) EXPECT_EQ(ref[i], expected[i]) << "call " << i;
        break;
    }
    case Moment::kFailedCall: {
        OpenFreshLibrary();
        const std::optional<StreamCall> nothingHeld = job.start()->Fetch();
        int failedSomewhere = 0;
        enum class Failed { kOutOfMemory, kNeverCame, kWentOn };
        // Call i of a run, failing at allocation `at`. Out of memory leaves the run at call
        // i; otherwise it has gone on (or, after a call that coped, has been compared to its
        // end and dropped).
        auto fail = [&](std::unique_ptr<StreamRun>& run, int i, uint64_t at, const std::string& where) {
            ArmCall(at);
            const StreamCall failed = run->Call(i);
            const failing::Tally tally = DisarmCall();
            if (!tally.failed) {
                EXPECT_EQ(failed, ref[size_t(i)]) << where << ", which never came";
                return Failed::kNeverCame;
            }
            if (job.degraded && job.degraded(failed)) return Failed::kWentOn;
            if (!IsOutOfMemory(failed)) {
                // A call that copes with less memory answers as with memory.
                EXPECT_EQ(failed, ref[size_t(i)]) << where;
                ExpectRest(*run, i + 1, 0, where);
                run.reset();
                return Failed::kWentOn;
            }
            ++failedSomewhere;
            // A failed call that begins a stream leaves nothing behind to fetch.
            if (nothingHeld && job.begins(i)) {
                EXPECT_EQ(*run->Fetch(), *nothingHeld) << where << ", fetched";
            }
            return Failed::kOutOfMemory;
        };
        // One run goes through the job. At a call a moment lands at, each allocation to fail
        // fails in turn on it: a failed call leaves the stream as it was, so the next
        // failure, and then the call with memory, are given on the same run. When the call
        // given again makes other allocations than the call in a fresh job (a failure left
        // something behind it reuses), those failures were not the fresh call's: each is
        // given again from a fresh run, with the rest of the job after it, and so is every
        // failure at the job's later calls.
        std::unique_ptr<StreamRun> run;
        int next = 0;          // the run's next call
        std::string failures;  // the run's failed calls so far
        auto runAt = [&](int i) -> StreamRun& {
            if (!run || next > i) {
                OpenFreshLibrary();
                run = job.start();
                next = 0;
                failures.clear();
            }
            for (; next < i; ++next) EXPECT_EQ(run->Call(next), ref[size_t(next)]) << "call " << next << Describe(failures);
            return *run;
        };
        auto failFresh = [&](int i, const std::vector<uint64_t>& ats) {
            for (const uint64_t at : ats) {
                OpenFreshLibrary();
                std::unique_ptr<StreamRun> fresh = job.start();
                for (int j = 0; j < i; ++j) fresh->Call(j);
                const std::string where =
                    "call " + std::to_string(i) + " failing at allocation " + std::to_string(at) + " in a fresh run";
                if (fail(fresh, i, at, where) == Failed::kOutOfMemory)
                    ExpectRest(*fresh, i, 0, where + ", then given again");
            }
        };
        bool freshRuns = false;
        for (int i = 0; i < job.calls; ++i) {
            const uint64_t allocations = allocations_[size_t(i)];
            const uint64_t tries = job.landsAt(i) ? std::min<uint64_t>(allocations, uint64_t(job.failedIndexesPerCall)) : 0;
            std::vector<uint64_t> ats;
            // Spread over the call's allocations, the first and the last included.
            for (uint64_t t = 0; t < tries; ++t) ats.push_back(tries == 1 ? 1 : 1 + t * (allocations - 1) / (tries - 1));
            if (freshRuns) {
                failFresh(i, ats);
                continue;
            }
            bool failedHere = false, shifted = false;
            // The last first: it fails after the most work, which an earlier failure's
            // leftovers would change.
            for (auto at = ats.rbegin(); at != ats.rend(); ++at) {
                runAt(i);
                const std::string where = "call " + std::to_string(i) + " failing at allocation " + std::to_string(*at);
                const Failed outcome = fail(run, i, *at, where + Describe(failures));
                if (outcome == Failed::kOutOfMemory) {
                    failedHere = true;
                    failures += (failures.empty() ? "" : ", ") + where;
                    continue;
                }
                next = i + 1;
                shifted = failedHere && outcome == Failed::kNeverCame;
                if (shifted) break;
            }
            if (next == i) {
                StreamRun& again = runAt(i);
                ArmCall(0);
                const StreamCall answer = again.Call(i);
                const uint64_t made = DisarmCall().allocations;
                EXPECT_EQ(answer, ref[size_t(i)]) << "call " << i << Describe(failures);
                shifted = failedHere && made != allocations;
                next = i + 1;
            }
            if (!shifted) continue;
            run.reset();
            freshRuns = true;
            failFresh(i, ats);
        }
        EXPECT_GT(failedSomewhere, 0) << "no call of the job failed for memory";
        break;
    }
    case Moment::kResetBetween:
        for (int i = 0; i + 1 < job.calls; ++i) {
            if (!job.landsAt(i)) continue;
            const std::string where = "TerminateLib after call " + std::to_string(i);
            // The first call after the reset that answers as in a fresh library.
            int next = i + 1;
            if (job.afterReset == AfterReset::kRefused)
                while (next < job.calls && !job.begins(next)) ++next;
            // Made before the run: it opens a library of its own and leaves its state there.
            if (next < job.calls) Reference(next);
            OpenFreshLibrary();
            std::unique_ptr<StreamRun> run = job.start();
            for (int j = 0; j <= i; ++j) run->Call(j);
            OpenFreshLibrary();
            for (int k = i + 1; k < next; ++k) {
                const StreamCall answer = run->Call(k);
                EXPECT_TRUE(IsStreamEnded(answer)) << where << ", call " << k << " answered " << answer;
            }
            if (next < job.calls) ExpectRest(*run, next, next, where);
        }
        break;
    case Moment::kLeft:
        for (int i = 0; i + 1 < job.calls; ++i) {
            if (!job.landsAt(i)) continue;
            OpenFreshLibrary();
            std::unique_ptr<StreamRun> left = job.start();
            for (int j = 0; j <= i; ++j) left->Call(j);
            left->Drop();
            std::unique_ptr<StreamRun> next = job.start();
            ExpectRest(*next, 0, 0, "a new job after one left after call " + std::to_string(i));
        }
        break;
    case Moment::kSlotsFull: {
        ASSERT_GT(job.calls, 1);
        OpenFreshLibrary();
        std::vector<std::unique_ptr<StreamRun>> runs;
        for (int s = 0; s <= job.slots; ++s) {
            runs.push_back(job.start());
            EXPECT_EQ(runs.back()->Call(0), ref[0]) << "job " << s << " of " << job.slots + 1 << " in " << job.slots
                                                    << " slots";
        }
        // The least recently used job made room for the last.
        const StreamCall reclaimed = runs.front()->Call(1);
        EXPECT_TRUE(IsStreamEnded(reclaimed)) << "the oldest left job answered " << reclaimed;
        for (size_t s = 1; s < runs.size(); ++s) ExpectRest(*runs[s], 1, 0, "job " + std::to_string(s));
        break;
    }
    case Moment::kAnotherExportBetween: {
        std::vector<const StreamIntruder*> others;
        for (const StreamIntruder& x : StreamIntruders())
            if (x.family != StreamFamilyOf(job)) others.push_back(&x);
        std::vector<int> gaps;
        for (int i = 0; i + 1 < job.calls; ++i)
            if (job.landsAt(i)) gaps.push_back(i);
        if (gaps.empty() || others.empty()) break;
        // Each intruder alone, once for every row.
        static std::map<const StreamIntruder*, std::vector<StreamCall>> alone;
        for (const StreamIntruder* x : others) {
            if (alone.count(x)) continue;
            OpenFreshLibrary();
            alone[x] = x->run();
        }
        std::mt19937 rng(run_seed::For(SeedOf(job.name)));
        std::shuffle(others.begin(), others.end(), rng);
        const int m = int(gaps.size()), rounds = std::min(m, kIntruderRounds);
        std::vector<int> offsets(static_cast<size_t>(m));
        std::iota(offsets.begin(), offsets.end(), 0);
        std::shuffle(offsets.begin() + 1, offsets.end(), rng);
        for (int r = 0; r < rounds; ++r) {
            std::map<int, std::vector<const StreamIntruder*>> at;
            for (size_t p = 0; p < others.size(); ++p) at[gaps[(int(p) + offsets[size_t(r)]) % m]].push_back(others[p]);
            OpenFreshLibrary();
            std::unique_ptr<StreamRun> run = job.start();
            std::vector<std::string> done;
            for (int i = 0; i < job.calls; ++i) {
                EXPECT_EQ(run->Call(i), ref[size_t(i)]) << "call " << i << " after " << Describe(done);
                for (const StreamIntruder* x : at[i]) {
                    EXPECT_EQ(x->run(), alone[x]) << x->name << " after call " << i << " of the job";
                    done.push_back(x->name + " after call " + std::to_string(i));
                }
            }
        }
        break;
    }
    }
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    const std::vector<StreamJob>& jobs = StreamLifeJobs();
    for (size_t j = 0; j < jobs.size(); ++j) {
        for (Moment m : {Moment::kFailedCall, Moment::kResetBetween, Moment::kLeft, Moment::kAnotherExportBetween})
            cases.push_back({j, m});
        if (jobs[j].slots > 0) cases.push_back({j, Moment::kSlotsFull});
        if (jobs[j].expected) cases.push_back({j, Moment::kNone});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return StreamLifeJobs()[info.param.job].name + "_" + MomentName(info.param.moment);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StreamLifeTable);
INSTANTIATE_TEST_SUITE_P(EveryStatefulExport, StreamLifeTable, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace

std::ostream& operator<<(std::ostream& os, const StreamCall& c)
{
    return os << c.msg << " / " << c.status << ", " << c.width << " x " << c.height << ", " << c.bytes.size()
              << " bytes";
}

StreamLifeRegistration::StreamLifeRegistration(std::function<std::vector<StreamJob>()> make)
{
    Makers().push_back(std::move(make));
}

const std::vector<StreamJob>& StreamLifeJobs()
{
    static const std::vector<StreamJob> jobs = [] {
        std::vector<StreamJob> all;
        for (const auto& make : Makers())
            for (StreamJob& job : make()) all.push_back(std::move(job));
        return all;
    }();
    return jobs;
}

std::string StreamFamilyOf(const StreamJob& job)
{
    if (!job.family.empty()) return job.family;
    // The longest export name the job's name starts with; the flatbed crop hands its
    // documents to GetMultipleImage as MultiStream does.
    static const char* const kExports[] = {"DeskewCropCont", "DeskewCrop",  "Merge2Side",   "ContFormPaper",
                                           "JpegDecoder",    "JpegEncoder", "JpegCropContEx", "JpegCropCont",
                                           "JpegCropEx",     "JpegCrop",    "MultiStream"};
    std::string best;
    for (const char* e : kExports)
        if (job.name.rfind(e, 0) == 0 && std::string(e).size() > best.size()) best = e;
    if (job.name.rfind("Flatbed", 0) == 0) best = "MultiStream";
    // A JPEG crop's Ex form is the same crop with a DocInfo: it takes up the same jobs.
    if (best == "JpegCropEx" || best == "JpegCropContEx") best.erase(best.size() - 2);
    return best.empty() ? job.name : best;
}

StreamIntruderRegistration::StreamIntruderRegistration(std::function<std::vector<StreamIntruder>()> make)
{
    IntruderMakers().push_back(std::move(make));
}

const std::vector<StreamIntruder>& StreamIntruders()
{
    static const std::vector<StreamIntruder> intruders = [] {
        std::vector<StreamIntruder> all;
        auto has = [&all](const std::string& family) {
            return std::any_of(all.begin(), all.end(), [&](const StreamIntruder& x) { return x.family == family; });
        };
        for (const auto& make : IntruderMakers())
            for (StreamIntruder& x : make())
                if (!has(x.family)) all.push_back(std::move(x));
        // Every other export: its shortest job, whole.
        std::map<std::string, const StreamJob*> shortest;
        for (const StreamJob& job : StreamLifeJobs()) {
            const StreamJob*& s = shortest[StreamFamilyOf(job)];
            if (!s || job.calls < s->calls) s = &job;
        }
        for (const auto& [family, job] : shortest) {
            if (has(family)) continue;
            all.push_back({job->name, family, [job] {
                               std::unique_ptr<StreamRun> run = job->start();
                               std::vector<StreamCall> calls;
                               for (int i = 0; i < job->calls; ++i) calls.push_back(run->Call(i));
                               return calls;
                           }});
        }
        return all;
    }();
    return intruders;
}

StreamRowWork::StreamRowWork()
{
    if (!g_armed.on) return;
    const failing::Tally t = failing::Disarm();
    g_armed.before = {g_armed.before.allocations + t.allocations, g_armed.before.failed || t.failed};
}

StreamRowWork::~StreamRowWork()
{
    if (!g_armed.on) return;
    // The numbering goes on where it stopped; once the one to fail has come, none fails.
    const bool done = g_armed.failAt == 0 || g_armed.before.failed;
    failing::Arm(done ? 0 : g_armed.failAt - g_armed.before.allocations);
}

std::vector<uint8_t> CopiedOut(const void* block, size_t size)
{
    if (!block) return {};
    const StreamRowWork copying;
    const auto* from = static_cast<const uint8_t*>(block);
    return std::vector<uint8_t>(from, from + size);
}

void OpenFreshLibrary()
{
    while (GetInitializeStatus() > 0) TerminateLib();
    InitializeLib(nullptr);
}
