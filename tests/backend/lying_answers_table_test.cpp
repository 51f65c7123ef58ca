// A scanner that lies while every exchange succeeds, through the SANE entry points with the
// real driver and image library on the emulated scanner: each field of its answers that
// sizes a buffer, a loop, an option range or an allocation at its extremes (lying_fields.h),
// a few lies in several fields at once, and each image-read fault in each sense response
// code. Every row ends within a bound with a page of the lines its parameters promised or
// a readable status other than running out of memory, after an open whose every option
// range under every source is one SANE allows; a field's row gives what its declaration
// says its lie must (the honest page byte for byte, a page cut to the sheet, the page
// buffer's refusal, a named status); the duplex record's rows, alone and in pairs with the
// line bounds, resolutions and modes, give the honest device's pages or the job's refusal
// for the reason its sizes name (the driver's log line, read in the row's own /tmp);
// a fault in sense data the driver reads ends as it does in the fixed format, and one in
// sense data it cannot read ends in the I/O error, never in a page handed out whole.
// A declared sample of rows (Row::cancelRun, about one a group) runs once more with a
// sane_cancel while it goes.
// The sanitizers of the build stop a row that reads or writes past a block.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/backend_records.h"
#include "backend/sanei/sanei_debug.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/lying_fields.h"
#include "tests/backend/option_rules.h"
#include "tests/backend/private_driver_log.h"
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

// The profile of the row's device, or "" when the emulator cannot state its lie; *flatbed:
// it is stated on a device that claims a flatbed.
std::string ProfileOf(const lying::Row& row, std::string* why, bool* flatbed)
{
    const std::string device = std::string(kDevice) + (row.jpeg ? " jpeg=jfif " : " ") + row.device + "\n";
    for (const char* claim : {"", kFlatbedClaim}) {
        const std::string profile = device + claim + row.lie + kSheet;
        *flatbed = claim != std::string();
        if (Statable(profile, why)) return profile;
    }
    return "";
}

// The mode choice of a row that asks for gray: the fault's offset lies inside its page of
// an inch.
constexpr unsigned kGray = ~0u;

// The backend's log while it lives (in a row's child): standard error's stream is swapped
// for one in memory, so the sanitizer's reports still reach the descriptor.
class BackendLog {
public:
    BackendLog() : saved_(stderr), level_(sanei_debug_pelvox_adv)
    {
        stream_ = open_memstream(&text_, &size_);
        if (stream_) stderr = stream_;
        sanei_debug_pelvox_adv = 1;
    }
    ~BackendLog()
    {
        stderr = saved_;
        sanei_debug_pelvox_adv = level_;
        if (stream_) std::fclose(stream_);
        std::free(text_);
    }
    BackendLog(const BackendLog&) = delete;
    BackendLog& operator=(const BackendLog&) = delete;

    bool Holds(const char* line)
    {
        if (!stream_) return false;
        std::fflush(stream_);
        return std::string(text_, size_).find(line) != std::string::npos;
    }

private:
    FILE* const saved_;
    const int level_;
    char* text_ = nullptr;
    size_t size_ = 0;
    FILE* stream_ = nullptr;
};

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
    uint64_t digest = 0;  // of the page's bytes
    SANE_Parameters parameters{};
    SANE_Word areaWidth = 0, areaLength = 0;  // the scan area's largest ends offered
    char mode[64] = {};                       // the mode scanned in
    SANE_Word dpi = 0;                        // and the resolution
    bool sheetCut = false;                    // the log tells of a size cut to the sheet
    bool pageCapped = false;                  // and of a page past the page buffer
    SANE_Int askedLines = -1;                 // the lines the page asked for before its start
    int pagesRead = 0;                        // read whole, of those asked
    char refusal[160] = {};                   // why the driver refused the job, from its log
    char noDriverLog[160] = {};               // why the driver's log could not be had
};

void CopyText(char (&field)[160], const std::string& text)
{
    std::snprintf(field, sizeof field, "%s", text.c_str());
}

// The reason of the driver's line "The job is refused: <reason> (sizes)", "" without one.
std::string RefusalIn(const std::string& log)
{
    static const std::string kLine = "The job is refused: ";
    const size_t at = log.find(kLine);
    if (at == std::string::npos) return "";
    const size_t from = at + kLine.size();
    return log.substr(from, log.find_first_of("(\r\n", from) - from - 1);
}

std::string Describe(const Outcome& o)
{
    if (o.open != SANE_STATUS_GOOD) return std::string("open: ") + get_error_string(o.open);
    const SANE_Parameters& p = o.parameters;
    char text[160];
    std::snprintf(text, sizeof text, "%s%s, %d x %d px, %d bytes a line, area %.1f x %.1f mm, digest %016llx",
                  get_error_string(o.end), o.whole ? ", a whole page" : "", p.pixels_per_line, p.lines,
                  p.bytes_per_line, SANE_UNFIX(o.areaWidth), SANE_UNFIX(o.areaLength),
                  static_cast<unsigned long long>(o.digest));
    return text;
}

class LyingAnswers : public EmulatedBackend {
public:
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

    // The largest value of an option of a range; 0 for any other.
    SANE_Word RangeEnd(int option)
    {
        const SANE_Option_Descriptor* d = Descriptor(option);
        return d && d->constraint_type == SANE_CONSTRAINT_RANGE ? d->constraint.range->max : 0;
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

    // The mode at this entry of the list (turning; kGray: gray) or of this name, at the
    // lowest resolution offered.
    void ChooseModeAndResolution(unsigned mode, const char* name = nullptr)
    {
        const SANE_Option_Descriptor* d = Descriptor(OPT_MODE);
        if (d && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            unsigned count = 0, gray = 0;
            for (; d->constraint.string_list[count]; ++count)
                if (std::strcmp(d->constraint.string_list[count], "Gray") == 0) gray = count;
            char value[64] = {};
            if (name)
                std::strncpy(value, name, sizeof value - 1);
            else if (count)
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

    // Color at the highest resolution offered, over the area the scanner offers.
    void ChooseLargestPage()
    {
        SetString(OPT_MODE, "Color");
        const SANE_Option_Descriptor* d = Descriptor(OPT_RESOLUTION);
        if (!d) return;
        SANE_Word highest = 0;
        if (d->constraint_type == SANE_CONSTRAINT_RANGE)
            highest = d->constraint.range->max;
        else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST)
            for (SANE_Word i = 1; i <= d->constraint.word_list[0]; ++i)
                highest = std::max(highest, d->constraint.word_list[i]);
        Set(OPT_RESOLUTION, &highest);
    }

    // An inch from the top left corner, where the area may be that small.
    void ChooseSmallArea()
    {
        for (int option : {OPT_BR_X, OPT_BR_Y}) {
            SANE_Word inch = SANE_FIX(25.4);
            Set(option, &inch);
        }
    }

    // Pages of the sheet (both sides of a duplex one), each promising bytes_per_line *
    // lines in its parameters (or whole lines of an unknown count); the outcome is of the
    // first page that ends otherwise, or of the last, with the bytes and digest of all.
    void ScanPages(Outcome* out, int pages)
    {
        uint64_t digest = 1469598103934665603ull;
        for (int i = 0; i < pages; ++i) {
            out->whole = false;
            out->end = sane_pelvox_adv_start(handle_);
            if (out->end != SANE_STATUS_GOOD) return;
            SANE_Parameters& p = out->parameters;
            out->end = sane_pelvox_adv_get_parameters(handle_, &p);
            if (out->end != SANE_STATUS_GOOD) return;
            std::vector<SANE_Byte> page;
            out->end = ReadPage(&page);
            out->bytes += page.size();
            for (SANE_Byte b : page) digest = (digest ^ b) * 1099511628211ull;
            out->digest = digest;
            const size_t line = size_t(p.bytes_per_line);
            out->whole = out->end == SANE_STATUS_EOF && line > 0 &&
                         (p.lines >= 0 ? page.size() == line * size_t(p.lines) : page.size() % line == 0);
            if (!out->whole) return;
            ++out->pagesRead;
        }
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
                SANE_Word mm = option == OPT_BR_X && row.fullWidth ? RangeEnd(OPT_BR_X) : SANE_FIX(row.areaMm);
                Set(option, &mm);
            }
        }
    }

    Outcome Run(const std::string& profile, unsigned mode, bool checkOptions, bool wholeArea, bool once = false,
                const char* modeName = nullptr)
    {
        return Run(
            profile, checkOptions,
            [this, mode, wholeArea, modeName] {
                ChooseModeAndResolution(mode, modeName);
                if (!wholeArea) ChooseSmallArea();
            },
            once);
    }

    // The open, the option rules (checkOptions) and `pages` pages (as choose sets them up)
    // in a child process, bounded in time and memory, and once more with a cancel while
    // it goes; the plain run's outcome.
    // once: run plainly only (a reference, or a row the cancel is not sampled on).
    // driverLog: the outcome holds the driver's reason for refusing the job.
    Outcome Run(const std::string& profile, bool checkOptions, const std::function<void()>& choose, bool once = false,
                int pages = 1, bool driverLog = false)
    {
        const auto body = [&](row_bounds::LateCancel& cancel) {
            Outcome out;
            std::string why;
            if (driverLog && !private_driver_log::SwitchOn(&why)) CopyText(out.noDriverLog, why);
            BackendLog log;
            out.open = OpenFirst(profile);
            if (out.open == SANE_STATUS_GOOD) {
                if (checkOptions) {
                    ExpectLawfulUnderEverySource();
                    checkOptions = false;  // once: the cancelled run scans only
                }
                choose();
                out.areaWidth = RangeEnd(OPT_BR_X);
                out.areaLength = RangeEnd(OPT_BR_Y);
                sane_pelvox_adv_control_option(handle_, OPT_MODE, SANE_ACTION_GET_VALUE, out.mode, nullptr);
                sane_pelvox_adv_control_option(handle_, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &out.dpi, nullptr);
                SANE_Parameters asked{};
                if (sane_pelvox_adv_get_parameters(handle_, &asked) == SANE_STATUS_GOOD && asked.lines > 0) {
                    cancel.NotePageBytes(static_cast<long long>(asked.bytes_per_line) * asked.lines);
                    out.askedLines = asked.lines;
                }
                cancel.Arm(handle_);
                ScanPages(&out, pages);
                cancel.Disarm();
            }
            out.sheetCut = log.Holds("a sheet-fed scanner takes at most");
            out.pageCapped = log.Holds("is more than a page buffer holds");
            if (handle_) sane_pelvox_adv_close(handle_);
            handle_ = nullptr;
            if (driverLog && !out.noDriverLog[0]) CopyText(out.refusal, RefusalIn(private_driver_log::Read()));
            return pelvox::child_runs::RecordBytes(out);
        };
        row_bounds::RowEnd end;
        if (once) {
            end = row_bounds::RunRow(body, -1);
            row_bounds::ExpectBounded(end, "the row");
        } else {
            end = row_bounds::RunRowTwice(body);
        }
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

// The page of the honest device in the same mode over the same area, once for the rows
// that must give it.
const Outcome& HonestPage(LyingAnswers* table, bool jpeg, bool flatbed, const std::string& mode, bool wholeArea)
{
    static std::map<std::string, Outcome> pages;
    const std::string key = std::to_string(jpeg) + std::to_string(flatbed) + std::to_string(wholeArea) + mode;
    auto it = pages.find(key);
    if (it == pages.end()) {
        const std::string profile = std::string(kDevice) + (jpeg ? " jpeg=jfif\n" : "\n") +
                                    (flatbed ? kFlatbedClaim : "") + kSheet;
        it = pages.emplace(key, table->Run(profile, 0, false, wholeArea, true, mode.c_str())).first;
    }
    return it->second;
}

// Inches of the sheet at the resolution, in pixels, and its sizes in SANE millimetres.
constexpr int kSheetInchesWide = 17, kSheetInchesLong = 240;
const SANE_Word kSheetWidthMm = SANE_FIX(431.8), kSheetLengthMm = SANE_FIX(6096.0);

// The row's outcome is what its lie must give.
void ExpectGiven(LyingAnswers* table, const lying::Row& row, bool flatbed, const Outcome& out)
{
    using lying::Gives;
    const lying::Expect& expect = row.expect;
    const SANE_Parameters& p = out.parameters;
    switch (expect.gives) {
    case Gives::kHonestPage: {
        ASSERT_EQ(out.open, SANE_STATUS_GOOD);
        ASSERT_EQ(out.end, SANE_STATUS_EOF) << "not the honest page";
        const Outcome& honest = HonestPage(table, row.jpeg, flatbed, out.mode, row.wholeArea);
        EXPECT_EQ(honest.end, SANE_STATUS_EOF) << "the honest device's page";
        EXPECT_TRUE(out.bytes == honest.bytes && out.digest == honest.digest)
            << "not the honest page: " << Describe(out) << "; the honest device gives " << Describe(honest);
        break;
    }
    case Gives::kSheetPage:
        ASSERT_EQ(out.open, SANE_STATUS_GOOD);
        EXPECT_TRUE(out.whole) << "no whole page";
        EXPECT_TRUE(out.sheetCut) << "no log line of the cut";
        EXPECT_TRUE(out.areaWidth == kSheetWidthMm || out.areaLength == kSheetLengthMm)
            << "the area is not cut to the sheet";
        EXPECT_LE(out.areaWidth, kSheetWidthMm);
        EXPECT_LE(out.areaLength, kSheetLengthMm);
        EXPECT_LE(p.pixels_per_line, kSheetInchesWide * out.dpi);
        EXPECT_LE(p.lines, kSheetInchesLong * out.dpi);
        break;
    case Gives::kPageCap:
        ASSERT_EQ(out.open, SANE_STATUS_GOOD);
        EXPECT_TRUE(out.sheetCut) << "no log line of the cut";
        EXPECT_EQ(out.areaLength, kSheetLengthMm) << "the area is not cut to the sheet";
        EXPECT_EQ(out.end, SANE_STATUS_NO_MEM);
        EXPECT_TRUE(out.pageCapped) << "no log line of the page buffer's bound";
        EXPECT_EQ(out.bytes, 0u);
        break;
    case Gives::kAreaPage:
        ASSERT_EQ(out.open, SANE_STATUS_GOOD);
        EXPECT_TRUE(out.whole) << "no whole page";
        break;
    case Gives::kReadable:
        break;
    case Gives::kOpenStatus:
        EXPECT_EQ(out.open, expect.status);
        break;
    case Gives::kPageStatus:
        ASSERT_EQ(out.open, SANE_STATUS_GOOD);
        EXPECT_EQ(out.end, expect.status);
        break;
    }
}

TEST_P(FieldLies, GiveWhatTheLieMust)
{
    const lying::Row& row = GetParam();
    std::string why;
    bool flatbed = false;
    const std::string profile = ProfileOf(row, &why, &flatbed);
    ASSERT_FALSE(profile.empty()) << "the emulator cannot state the lie: " << why;
    SCOPED_TRACE(profile);
    const bool capped = row.expect.gives == lying::Gives::kPageCap;
    const Outcome out = Run(
        profile, true,
        [this, &row, capped] {
            if (capped) {
                ChooseLargestPage();
                return;
            }
            ChooseModeAndResolution(row.mode);
            if (!row.wholeArea) ChooseSmallArea();
        },
        !row.cancelRun);
    RecordProperty("outcome", Describe(out));
    EXPECT_NE(out.open, SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
    EXPECT_TRUE(capped || out.end != SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
    ExpectGiven(this, row, flatbed, out);
}

std::string RowName(const testing::TestParamInfo<lying::Row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(EachField, FieldLies, testing::ValuesIn(lying::FieldRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Combined, FieldLies, testing::ValuesIn(lying::CombinedRows()), RowName);

// The roads of the duplex record and of flatbed claims: each ends within its bounds of
// time and memory, a duplex job in the honest device's pages byte for byte (the same
// sheet sent with the sides in step) or refused at its start ("Operation not supported")
// where DemuxSizing says, and a flatbed claim in a page or a readable status.
class RoadLies : public LyingAnswers, public testing::WithParamInterface<lying::Row> {};

int PagesOf(const lying::Row& row)
{
    return row.source == "ADF Duplex" ? 2 : 1;
}

// The pages of the road of a row from the honest device, once for the rows that share it.
const Outcome& HonestRoadPages(LyingAnswers* table, const lying::Row& row)
{
    static std::map<std::string, Outcome> pages;
    char key[160];
    std::snprintf(key, sizeof key, "%s|%s|%d|%g|%d", row.source.c_str(), row.modeName.c_str(), row.dpi, row.areaMm,
                  row.fullWidth);
    auto it = pages.find(row.sheet + key);
    if (it == pages.end()) {
        const std::string profile = std::string(kDevice) + "\n" + row.sheet;
        const Outcome honest = table->Run(profile, false, [table, &row] { table->ChooseRoad(row); }, true, PagesOf(row));
        it = pages.emplace(row.sheet + key, honest).first;
    }
    return it->second;
}

TEST_P(RoadLies, EndInTheHonestPagesOrTheRefusal)
{
    const lying::Row& row = GetParam();
    const std::string profile =
        std::string(kDevice) + " " + row.device + "\n" + row.lie + (row.sheet.empty() ? kSheet : row.sheet);
    std::string why;
    ASSERT_TRUE(Statable(profile, &why)) << "the emulator cannot state the road: " << why;
    SCOPED_TRACE(profile);
    const int pages = PagesOf(row);
    // The driver's log costs time: read only where the job may be refused.
    const Outcome out =
        Run(profile, false, [this, &row] { ChooseRoad(row); }, !row.cancelRun, pages, lying::MayBeRefused(row));
    RecordProperty("outcome", Describe(out));
    ASSERT_EQ(out.open, SANE_STATUS_GOOD);
    EXPECT_NE(out.end, SANE_STATUS_NO_MEM) << "a size the device stated sized an allocation";
    // A flatbed claim ends in a page or a readable status (Run checks which).
    if (row.duplexMode < 0) return;
    if (row.expect.gives == lying::Gives::kAreaPage) {
        EXPECT_EQ(out.pagesRead, pages) << "no whole page: " << Describe(out);
        return;
    }
    ASSERT_GT(out.askedLines, 0);
    std::vector<std::string> reasons;
    const lying::Sizing sizing = lying::DemuxSizing(row, uint64_t(out.askedLines), &reasons);
    const bool refused = out.end == SANE_STATUS_UNSUPPORTED && out.bytes == 0;
    if (sizing == lying::Sizing::kRefused || (sizing == lying::Sizing::kEither && refused)) {
        EXPECT_TRUE(refused) << "not refused at the start: " << Describe(out) << " after " << out.bytes << " bytes";
        // Refused by the bound its sizes pass, not by another that a wrong size reaches.
        ASSERT_TRUE(lying::MayBeRefused(row)) << "the driver's log was not read";
        if (out.noDriverLog[0]) {
            std::printf("the refusal's reason is not checked: no driver log (%s)\n", out.noDriverLog);
            return;
        }
        EXPECT_NE(std::find(reasons.begin(), reasons.end(), out.refusal), reasons.end())
            << "refused for \"" << out.refusal << "\", not \"" << reasons.front() << "\"";
        return;
    }

    const Outcome& honest = HonestRoadPages(this, row);
    ASSERT_EQ(honest.pagesRead, pages) << "the honest device's pages: " << Describe(honest);
    EXPECT_EQ(out.pagesRead, pages) << "not the honest pages: " << Describe(out);
    EXPECT_TRUE(out.bytes == honest.bytes && out.digest == honest.digest)
        << "not the honest pages: " << Describe(out) << ", " << out.bytes << " bytes; the honest device gives "
        << Describe(honest) << ", " << honest.bytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Duplex, RoadLies, testing::ValuesIn(lying::DuplexRoadRows()), RowName);
INSTANTIATE_TEST_SUITE_P(Flatbed, RoadLies, testing::ValuesIn(lying::FlatbedClaimRows()), RowName);
INSTANTIATE_TEST_SUITE_P(DemuxPairs, RoadLies, testing::ValuesIn(lying::DemuxPairRows()), RowName);

class SenseLies : public LyingAnswers, public testing::WithParamInterface<lying::SenseRow> {};

TEST_P(SenseLies, EndAsTheFixedFormatOrInTheIoError)
{
    const lying::SenseRow& row = GetParam();
    const std::string device = std::string(kDevice) + "\n";
    // The fault in the fixed format, once for the rows of each fault.
    static std::map<std::string, Outcome> references;
    if (!references.count(row.reference))
        references[row.reference] = Run(device + row.reference + kSheet, kGray, false, false, true);
    const Outcome reference = references[row.reference];
    ASSERT_EQ(reference.open, SANE_STATUS_GOOD);
    const Outcome out = Run(device + row.fault + kSheet, kGray, false, false, !row.cancelRun);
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
