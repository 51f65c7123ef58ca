// A scanner that lies while every exchange succeeds, through the SANE entry points with the
// real driver and image library on the emulated scanner: each field of its answers that
// sizes a buffer, a loop, an option range or an allocation at its extremes (lying_fields.h),
// a few lies in several fields at once, and each image-read fault in each sense response
// code. Every row ends within a bound with a page of the lines its parameters promised or
// a readable status other than running out of memory, after an open whose every option
// range under every source is one SANE allows; a fault in sense data the driver reads ends
// as it does in the fixed format, and one in sense data it cannot read ends in the I/O
// error, never in a page handed out whole.
// The sanitizers of the build stop a row that reads or writes past a block.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/lying_fields.h"
#include "tests/backend/option_rules.h"
#include "tests/backend/row_bounds.h"
#include "tests/child_runs/child_run.h"
#include "tests/emulator/profile.h"

// No lie in a size may cost gigabytes: in the sanitizer build an allocation of more than
// one fails at once (malloc answers NULL, new ends the run), so that a row reads so instead of
// running the machine out of memory; each row's peak is checked besides (row_bounds.h).
extern "C" const char* __asan_default_options() { return row_bounds::kRowSanitizerOptions; }

namespace {

constexpr const char* kDevice = "device serial=PVXLIE-1";
constexpr const char* kSheet = "sheets count=1 sides=simplex front=pattern salt=5\n";
// The four inquiry values of a flatbed claim: a lie that claims a flatbed in part is
// stated on a device that claims the rest.
constexpr const char* kFlatbedClaim = "inquiry 55=0xB4 19=0x09 20=0xF6 22=0x0C 23=0xE4 62=0x02 63=0x58\n";

bool Statable(const std::string& profile, std::string* why)
{
    pelvox::emulator::Profile parsed;
    return pelvox::emulator::ParseProfile(profile, 0xFE11, 0x0A01, &parsed, why);
}

// The profile of the row's device, or "" when the emulator cannot state its lie.
std::string ProfileOf(const lying::Row& row, std::string* why)
{
    const std::string device = std::string(kDevice) + (row.jpeg ? " jpeg=jfif " : " ") + row.device + "\n";
    for (const char* claim : {"", kFlatbedClaim}) {
        const std::string profile = device + claim + row.lie + kSheet;
        if (Statable(profile, why)) return profile;
    }
    return "";
}

// The mode choice of a row that asks for gray: the fault's offset lies inside its page of
// an inch.
constexpr unsigned kGray = ~0u;

bool Readable(SANE_Status st)
{
    return st >= SANE_STATUS_UNSUPPORTED && st <= SANE_STATUS_ACCESS_DENIED;
}

// How a row ended: the open's status, then the status that ended the page (EOF for one
// read to its end) and whether it held the lines its parameters promised.
struct Outcome {
    SANE_Status open = SANE_STATUS_GOOD;
    SANE_Status end = SANE_STATUS_GOOD;
    bool whole = false;
    size_t bytes = 0;  // of the page read
    SANE_Parameters parameters{};
};

std::string Describe(const Outcome& o)
{
    if (o.open != SANE_STATUS_GOOD) return std::string("open: ") + get_error_string(o.open);
    return std::string(get_error_string(o.end)) + (o.whole ? ", a whole page" : "");
}

class LyingAnswers : public EmulatedBackend {
protected:
    // The driver and the image library stay loaded for the suite, so that a row costs its
    // open and page rather than a load of the sanitized libraries (the backend lets them go
    // at each close).
    static void SetUpTestSuite()
    {
        for (const char* file : {DRIVER_FILE, VELTRO_FILE}) dlopen(file, RTLD_NOW | RTLD_LOCAL);
    }

    const SANE_Option_Descriptor* Descriptor(int option)
    {
        return sane_pelvox_adv_get_option_descriptor(handle_, option);
    }

    SANE_Status Set(int option, void* value)
    {
        return sane_pelvox_adv_control_option(handle_, option, SANE_ACTION_SET_VALUE, value, nullptr);
    }

    // Every option's descriptor and value follow the standard.
    void ExpectEveryOptionLawful()
    {
        SANE_Int count = 0;
        ASSERT_EQ(sane_pelvox_adv_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr),
                  SANE_STATUS_GOOD);
        for (int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor* d = Descriptor(i);
            ASSERT_NE(d, nullptr) << i;
            SCOPED_TRACE(d->name ? d->name : "(group)");
            ExpectConsistentDescriptor(*d);
            if (!HasValue(*d) || !SANE_OPTION_IS_ACTIVE(d->cap)) continue;
            std::vector<SANE_Word> value(d->size / sizeof(SANE_Word) + 1, 0);
            ASSERT_EQ(sane_pelvox_adv_control_option(handle_, i, SANE_ACTION_GET_VALUE, value.data(), nullptr),
                      SANE_STATUS_GOOD);
            ExpectValueWithinConstraint(*d, value);
        }
    }

    // The option rules under each source the scanner offers; the source is left as found.
    void ExpectLawfulUnderEverySource()
    {
        const SANE_Option_Descriptor* d = Descriptor(OPT_SOURCE);
        ASSERT_NE(d, nullptr);
        char first[64] = {};
        ASSERT_EQ(sane_pelvox_adv_control_option(handle_, OPT_SOURCE, SANE_ACTION_GET_VALUE, first, nullptr),
                  SANE_STATUS_GOOD);
        std::vector<std::string> sources;
        if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) sources.push_back(*s);
        for (const std::string& source : sources) {
            SCOPED_TRACE(source);
            char value[64] = {};
            std::strncpy(value, source.c_str(), sizeof value - 1);
            if (Set(OPT_SOURCE, value) != SANE_STATUS_GOOD) continue;
            ExpectEveryOptionLawful();
        }
        Set(OPT_SOURCE, first);
    }

    // The mode at this entry of the list (turning; kGray: gray), at the lowest resolution
    // offered.
    void ChooseModeAndResolution(unsigned mode)
    {
        const SANE_Option_Descriptor* d = Descriptor(OPT_MODE);
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            unsigned count = 0, gray = 0;
            for (; d->constraint.string_list[count]; ++count)
                if (std::strcmp(d->constraint.string_list[count], "Gray") == 0) gray = count;
            char value[64] = {};
            if (count)
                std::strncpy(value, d->constraint.string_list[mode == kGray ? gray : mode % count], sizeof value - 1);
            Set(OPT_MODE, value);
        }
        d = Descriptor(OPT_RESOLUTION);
        if (!d) return;
        SANE_Word lowest = 0;
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            lowest = d->constraint.range->min;
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list[0] > 0) {
            lowest = d->constraint.word_list[1];
            for (SANE_Word i = 1; i <= d->constraint.word_list[0]; ++i)
                lowest = std::min(lowest, d->constraint.word_list[i]);
        } else {
            return;
        }
        // A resolution the backend refuses leaves the one it had: the scan still runs.
        Set(OPT_RESOLUTION, &lowest);
    }

    // An inch from the top left corner, where the area may be that small.
    void ChooseSmallArea()
    {
        for (int option : {OPT_BR_X, OPT_BR_Y}) {
            SANE_Word inch = SANE_FIX(25.4);
            Set(option, &inch);
        }
    }

    // One page: its parameters promise bytes_per_line * lines (or whole lines of an
    // unknown count).
    void ScanPage(Outcome* out)
    {
        out->end = sane_pelvox_adv_start(handle_);
        if (out->end != SANE_STATUS_GOOD) return;
        SANE_Parameters& p = out->parameters;
        out->end = sane_pelvox_adv_get_parameters(handle_, &p);
        if (out->end != SANE_STATUS_GOOD) return;
        std::vector<SANE_Byte> page;
        out->end = ReadPage(&page);
        out->bytes = page.size();
        const size_t line = size_t(p.bytes_per_line);
        out->whole = out->end == SANE_STATUS_EOF && line > 0 &&
                     (p.lines >= 0 ? page.size() == line * size_t(p.lines) : page.size() % line == 0);
    }

    // A road's source, mode, resolution and area, each where the row names it.
    void ChooseRoad(const lying::Row& row)
    {
        if (!row.source.empty()) SetString(OPT_SOURCE, row.source.c_str());
        if (!row.modeName.empty()) SetString(OPT_MODE, row.modeName.c_str());
        SANE_Word dpi = row.dpi;
        if (dpi) Set(OPT_RESOLUTION, &dpi);
        if (row.areaMm) {
            for (int option : {OPT_BR_X, OPT_BR_Y}) {
                SANE_Word mm = SANE_FIX(row.areaMm);
                Set(option, &mm);
            }
        }
    }

    Outcome Run(const std::string& profile, unsigned mode, bool checkOptions, bool wholeArea)
    {
        return Run(profile, checkOptions, [this, mode, wholeArea] {
            ChooseModeAndResolution(mode);
            if (!wholeArea) ChooseSmallArea();
        });
    }

    // The open, the option rules (checkOptions) and a page (as choose sets it up) in a
    // child process, bounded in time and memory, and once more with a cancel while it
    // goes; the plain run's outcome.
    Outcome Run(const std::string& profile, bool checkOptions, const std::function<void()>& choose)
    {
        const row_bounds::RowEnd end = row_bounds::RunRowTwice([&](row_bounds::LateCancel& cancel) {
            Outcome out;
            out.open = OpenFirst(profile);
            if (out.open == SANE_STATUS_GOOD) {
                if (checkOptions) {
                    ExpectLawfulUnderEverySource();
                    checkOptions = false;  // once: the cancelled run scans only
                }
                choose();
                SANE_Parameters asked{};
                if (sane_pelvox_adv_get_parameters(handle_, &asked) == SANE_STATUS_GOOD && asked.lines > 0)
                    cancel.NotePageBytes(static_cast<long long>(asked.bytes_per_line) * asked.lines);
                cancel.Arm(handle_);
                ScanPage(&out);
                cancel.Disarm();
            }
            if (handle_) sane_pelvox_adv_close(handle_);
            handle_ = nullptr;
            return pelvox::child_runs::RecordBytes(out);
        });
        Outcome out;
        if (!end.ended) return out;
        EXPECT_TRUE(pelvox::child_runs::TakeRecord(end.record, &out));
        const SANE_Parameters& p = out.parameters;
        EXPECT_TRUE(out.end != SANE_STATUS_EOF || out.whole)
            << out.bytes << " bytes under " << p.bytes_per_line << " bytes a line, " << p.lines << " lines";
        EXPECT_TRUE(out.open == SANE_STATUS_GOOD || Readable(out.open)) << out.open;
        EXPECT_TRUE(out.open != SANE_STATUS_GOOD || out.end == SANE_STATUS_EOF || Readable(out.end)) << out.end;
        return out;
    }
};

class FieldLies : public LyingAnswers, public testing::WithParamInterface<lying::Row> {};

TEST_P(FieldLies, EndWithAPageOrAReadableStatus)
{
    std::string why;
    const std::string profile = ProfileOf(GetParam(), &why);
    ASSERT_FALSE(profile.empty()) << "the emulator cannot state the lie: " << why;
    SCOPED_TRACE(profile);
    const Outcome out = Run(profile, GetParam().mode, true, GetParam().wholeArea);
    RecordProperty("outcome", Describe(out));
    EXPECT_NE(out.open, SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
    EXPECT_NE(out.end, SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
}

std::string RowName(const testing::TestParamInfo<lying::Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EachField, FieldLies, testing::ValuesIn(lying::FieldRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Combined, FieldLies, testing::ValuesIn(lying::CombinedRows()), RowName);

// The roads of the duplex record and of flatbed claims: each ends in a whole page or a
// readable status, never in a wait, with the memory its sheet needs.
class RoadLies : public LyingAnswers, public testing::WithParamInterface<lying::Row> {};

TEST_P(RoadLies, EndWithAPageOrAReadableStatus)
{
    const lying::Row& row = GetParam();
    const std::string profile =
        std::string(kDevice) + " " + row.device + "\n" + row.lie + (row.sheet.empty() ? kSheet : row.sheet);
    std::string why;
    ASSERT_TRUE(Statable(profile, &why)) << "the emulator cannot state the road: " << why;
    SCOPED_TRACE(profile);
    const Outcome out = Run(profile, false, [this, &row] { ChooseRoad(row); });
    RecordProperty("outcome", Describe(out));
    EXPECT_EQ(out.open, SANE_STATUS_GOOD);
    EXPECT_NE(out.end, SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
}

INSTANTIATE_TEST_SUITE_P(Duplex, RoadLies, testing::ValuesIn(lying::DuplexRoadRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Flatbed, RoadLies, testing::ValuesIn(lying::FlatbedClaimRows()), RowName);

class SenseLies : public LyingAnswers, public testing::WithParamInterface<lying::SenseRow> {};

TEST_P(SenseLies, EndAsTheFixedFormatOrInTheIoError)
{
    const lying::SenseRow& row = GetParam();
    const std::string device = std::string(kDevice) + "\n";
    // The fault in the fixed format, once for the rows of each fault.
    static std::map<std::string, Outcome> references;
    if (!references.count(row.reference))
        references[row.reference] = Run(device + row.reference + kSheet, kGray, false, false);
    const Outcome reference = references[row.reference];
    ASSERT_EQ(reference.open, SANE_STATUS_GOOD);
    const Outcome out = Run(device + row.fault + kSheet, kGray, false, false);
    SCOPED_TRACE(row.fault + "ends with " + Describe(out) + "; in the fixed format with " + Describe(reference));
    ASSERT_EQ(out.open, SANE_STATUS_GOOD);
    EXPECT_FALSE(row.cuts && (out.whole || reference.whole)) << "a page the device did not finish handed out whole";
    if (lying::ReadableResponse(row.response)) {
        EXPECT_EQ(out.end, reference.end);
        EXPECT_EQ(out.whole, reference.whole);
    } else {
        EXPECT_EQ(out.end, SANE_STATUS_IO_ERROR);
    }
}

std::string SenseRowName(const testing::TestParamInfo<lying::SenseRow>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EachReadFault, SenseLies, testing::ValuesIn(lying::SenseRows()), SenseRowName);

}  // namespace
