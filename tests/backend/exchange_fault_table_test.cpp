// Device faults at the exchanges of jobs with short sheets (road::ShortSheetJobs), through
// the SANE entry points with the real driver and image library on the emulated scanner. A
// fault is placed by its count of matches: the Nth command at which it can fire. Every job
// ends within a bound; one that fails ends with the I/O error, after pages that are each
// the page of the same job without the fault; one that hands out every page hands out
// exactly those of the job without the fault, so that no page is cut short or padded from
// a read that failed.
//
// Each fault kind is placed in each job shape at every match until it no longer fires
// where the job is small or PELVOX_EXCHANGE_FAULT_SWEEP=full; elsewhere at a few matches
// spread over its matches, starting at a random offset for the shape and the kind that
// is new each time the program starts (tests/sampling/run_seed.h).
// It is also placed where a job turns, and must fire there: the background read (where the
// job has one: the scanner's JPEG comes without), and the last sheet's pick, first image
// read and release (where the kind acts on such a command), and in a sampled job at its
// last match. The emulator counts a fault's matches: a job with the fault placed past
// them all gives the count, and a fault fired when its job went past its `after`.
//
// The faults it exists for: a page whose read failed handed out whole, padded below the
// bytes that came (the UsbIo and BadStatusByte kinds once gave such pages in most
// shapes); a silent device waited on without end; a turning point where the fault never
// fired, which left the place untested (each must fire).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/road_cases.h"
#include "tests/backend/road_jobs.h"
#include "tests/driver/pipeline/delivery/bounded_wait.h"
#include "tests/emulator/emulator_control.h"
#include "tests/sampling/run_seed.h"

namespace {

namespace emu = pelvox::emulator_control;

// The commands a fault can act on: a pick and a release have no data phase, and the
// control ID in the data is that of answers other than image data.
enum class Acts { kOnEveryCommand, kOnData, kOnDataOtherThanImage };

struct FaultKind {
    const char* name;
    const char* text;  // the emulator's fault, without its place
    Acts acts = Acts::kOnEveryCommand;
};

const FaultKind kKinds[] = {
    {"UsbIo", "usb error=io endpoint=control"},
    {"UsbPipe", "usb error=pipe endpoint=control"},
    {"UsbNoDevice", "usb error=no_device endpoint=control"},
    {"UsbTimeout", "usb error=timeout endpoint=control"},
    {"ShortAnswer", "short bytes=1", Acts::kOnData},
    {"WrongControlIdInStatus", "ctrlid where=status"},
    {"WrongControlIdInData", "ctrlid where=data", Acts::kOnDataOtherThanImage},
    {"BadStatusByte", "status value=1"},
    {"EmptyTransfers", "zlp bytes=3"},
    {"Silent", "hang"},
    {"Disconnect", "disconnect"},
};

// How many matches a fault is placed at in a job that is not swept whole.
constexpr size_t kSampled = 3;
constexpr const char* kSmallJob = "RawSimplexGray";

bool FullSweep()
{
    const char* value = std::getenv("PELVOX_EXCHANGE_FAULT_SWEEP");
    return value && std::string(value) == "full";
}

const std::vector<road::JobShape>& Shapes()
{
    static const std::vector<road::JobShape> shapes = road::ShortSheetJobs();
    return shapes;
}

bool Duplex(const road::Case& c) { return c.source != road::kSimplex; }

// The serial number of the profile's device.
std::string SerialOf(const std::string& profile)
{
    const size_t at = profile.find("serial=") + 7;
    return profile.substr(at, profile.find_first_of(" \n", at) - at);
}

// Further than any job of the table goes: a fault placed there only counts its matches.
constexpr size_t kPastEveryMatch = 1000000;

// The exchange log's line that says the fault fired, or "".
std::string FiredLine(const std::string& log)
{
    for (const char* mark : {"fault-fired ", "usb-fault "}) {
        const size_t at = log.find(mark);
        if (at != std::string::npos) return log.substr(at, log.find('\n', at) - at);
    }
    return "";
}

// A lane is a fault kind over every job shape: one process loads the libraries once.
class ExchangeFaultTable : public RoadJobs, public testing::WithParamInterface<size_t> {
protected:
    // A silent scanner is given up after one of the driver's wait slices (a quarter of a
    // second) instead of a minute and a half: the emulator sends what it answers before
    // the driver waits for it. The driver reads the bound at its first transfer. The
    // emulator ends a transfer that has no answer within a few milliseconds as one that
    // timed out: the driver counts the slices it waited, not the time they took.
    static void SetUpTestSuite()
    {
        setenv("PELVOX_ADV_SILENCE_MS", "250", 1);
        setenv("PELVOX_EMULATOR_TIMEOUT_MS", "20", 1);
        EmulatedBackend::SetUpTestSuite();
    }

    const FaultKind& Kind() const { return kKinds[GetParam()]; }

    // One job of the shape, from the open to the close, bounded against a hang: every
    // exchange with its device lands in the log, and none with another.
    road::Job Bounded(const std::string& profile)
    {
        const road::Case& c = shape_->c;
        road::Job job;
        long done = 0;
        EXPECT_TRUE(delivery::ReturnsAtAll(
            [&] {
                job = Scan(profile, c, Duplex(c) ? "ADF Duplex" : "ADF Front");
                if (handle_) sane_pelvox_adv_close(handle_);
                handle_ = nullptr;
                return 0L;
            },
            &done))
            << "the job hangs: " << profile;
        return job;
    }

    // The lane's fault at `place`, after `after` of its matches.
    std::string FaultLine(const std::string& place, size_t after) const
    {
        return std::string("fault ") + Kind().text + " " + place + " after=" + std::to_string(after) + "\n";
    }

    // The job with the fault placed by `place` and `after`, against the job without it.
    // False when the fault did not fire: the emulator counted no more than `after` matches.
    bool RunFaulted(const std::string& place, size_t after = 0)
    {
        const std::string profile = road::Profile(shape_->c) + FaultLine(place, after);
        emu::ClearLog();
        const road::Job job = Bounded(profile);
        const int matches = emu::FaultMatches(SerialOf(profile));
        const std::string fired = FiredLine(emu::Log());
        SCOPED_TRACE(FaultLine(place, after) + " (" + std::to_string(matches) + " matches) " + fired);
        // Every fault here is one of the device's exchange: a job it fails reads so.
        const bool whole = job.opened && job.end == reference_.end && job.pages.size() == reference_.pages.size();
        if (!whole) {
            EXPECT_EQ(job.end, SANE_STATUS_IO_ERROR) << "after " << job.pages.size() << " of "
                                                     << reference_.pages.size() << " pages";
            EXPECT_LE(job.pages.size(), reference_.pages.size());
        }
        for (size_t i = 0; i < job.pages.size() && i < reference_.pages.size(); ++i)
            EXPECT_EQ(road::Difference(job.pages[i], reference_.pages[i], uint32_t(reference_.pages[i].p.lines)), "")
                << "page " << i + 1 << " of a job that ends with " << get_error_string(job.end);
        return matches > 0 && size_t(matches) > after;
    }

    // The shape's job with the fault placed past every match, which leaves the job as it
    // is and counts the fault's matches; then with the fault at the lane's matches and
    // places.
    void Sweep(size_t shapeNo)
    {
        const road::Case& c = shape_->c;
        emu::ClearLog();
        const std::string inert = road::Profile(c) + FaultLine("", kPastEveryMatch);
        reference_ = Bounded(inert);
        const int matches = emu::FaultMatches(SerialOf(inert));
        ASSERT_GT(matches, 0) << "the fault has no match in the job";
        ASSERT_TRUE(reference_.opened);
        ASSERT_EQ(reference_.end, SANE_STATUS_NO_DOCS);
        ASSERT_EQ(reference_.pages.size(), size_t(c.sheets) * (Duplex(c) ? 2 : 1));

        const bool every = FullSweep() || std::string(shape_->name) == kSmallJob;
        const size_t stride = every ? 1 : std::max<size_t>(matches / kSampled, 1);
        size_t fired = 0;
        const size_t first = run_seed::For(shapeNo * 64 + GetParam()) % stride;
        for (size_t n = first; every || fired < kSampled; n += stride) {
            if (!RunFaulted("", n)) break;
            ++fired;
            if (HasFatalFailure()) return;
        }
        if (every) {
            EXPECT_EQ(fired, size_t(matches)) << "the fault does not fire at each of its matches";
        }
        EXPECT_GT(fired, 0u) << "the fault never fires";

        const std::string last = " sheet=" + std::to_string(c.sheets);
        std::vector<std::string> places;
        if (!c.road->jpeg) places.push_back("cmd=0xA8 code=0x009B");
        if (Kind().acts != Acts::kOnDataOtherThanImage) places.push_back("at=read code=0x0000" + last);
        if (Kind().acts == Acts::kOnEveryCommand) {
            places.push_back("at=reserve" + last);
            places.push_back("at=release" + last);
        }
        for (const std::string& place : places) {
            EXPECT_TRUE(RunFaulted(place)) << "the fault at " << place << " never fires";
            if (HasFatalFailure()) return;
        }
        // The end of a job differs with its shape, where its open does not (the small job
        // sweeps that): a sample places the last match too.
        if (!every) {
            EXPECT_TRUE(RunFaulted("", matches - 1)) << "the fault at its last match never fires";
        }
    }

    const road::JobShape* shape_ = nullptr;
    road::Job reference_;
};

TEST_P(ExchangeFaultTable, FailedJobsSayWhyAndHandOutOnlyWholePages)
{
    for (size_t s = 0; s < Shapes().size(); ++s) {
        shape_ = &Shapes()[s];
        SCOPED_TRACE(shape_->name);
        Sweep(s);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExchangeFaultTable, testing::Range(size_t{0}, std::size(kKinds)),
                         [](const testing::TestParamInfo<size_t>& i) { return std::string(kKinds[i.param].name); });

}  // namespace
