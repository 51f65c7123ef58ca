// The device's end marks on each side of each duplex mode: end of scan, a blank page's
// end and an end of page with a multifeed, on the front or the rear of the first of two
// sheets shorter than the area, sent whole or in pieces (an end of file every few lines).
// Every page handed out whole is its own side of its sheet, padded white below the
// sheet as every page is; never a page of no side, never one padded black.
//
// The fault it exists for: an end of scan that handed its page out short (the front end
// padding it black) and made the bytes it still owed a page of no side.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "backend/sane/status_mapping.h"
#include "tests/backend/device_job_runs.h"
#include "tests/backend/row_bounds.h"
#include "tests/emulator/profile.h"

extern "C" const char* __asan_default_options() { return row_bounds::kRowSanitizerOptions; }

namespace {

struct Model {
    const char* name;
    const char* device;
    std::vector<int> modes;  // duplex modes
};
const Model kModels[] = {
    {"Lima", "serial=PVXEM", {0, 1, 2, 3, 4, 5, 6, 7, 255}},
    {"Charlie", "vid=0xFE11 pid=0x0C01 product=pelvox_charlie serial=PVXEM", {0, 255}},
};

// Two sheets of 118 lines at 300 dpi in an area of 472, each side flat at its own level.
constexpr int kSheetLines = 118;
constexpr double kAreaMm = 40;
constexpr int kAreaLines = 472;
constexpr int kLevels[2][2] = {{40, 80}, {120, 160}};
constexpr int kWhite = 255;
// A cancel that lands while the job's pages are on their way.
constexpr int kCancelAfterMs = 400;

struct Row {
    const Model* model;
    int mode;
    const char* mark;  // the emulator's end-mark fault, null for none
    const char* side;
    int pieceLines;    // an end of file after every so many lines, 0 for none
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.model->name << " mode " << row.mode << " " << (row.mark ? row.mark : "no mark") << " "
        << (row.mark ? row.side : "") << " pieces " << row.pieceLines;
}

std::string Name(const Row& row)
{
    return std::string(row.model->name) + "Mode" + std::to_string(row.mode) + "_" + (row.mark ? row.mark : "none") +
           (row.mark ? std::string("_") + row.side : "") + "_pieces" + std::to_string(row.pieceLines);
}

std::string ProfileOf(const Row& row)
{
    std::string profile = std::string("device ") + row.model->device + " duplex_mode=" + std::to_string(row.mode) + "\n";
    for (const auto& levels : kLevels)
        profile += "sheets count=1 sides=duplex front=flat:" + std::to_string(levels[0]) +
                   " rear=flat:" + std::to_string(levels[1]) + " length=" + std::to_string(kSheetLines) +
                   (row.pieceLines ? " eof_lines=" + std::to_string(row.pieceLines) : "") + "\n";
    if (row.mark) profile += std::string("fault ") + row.mark + " sheet=1 side=" + row.side + "\n";
    return profile;
}

bool Statable(const std::string& profile)
{
    pelvox::emulator::Profile parsed;
    std::string why;
    return pelvox::emulator::ParseProfile(profile, 0xFE11, 0x0A01, &parsed, &why);
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const Model& model : kModels)
        for (int mode : model.modes)
            for (int pieces : {0, 16})
                for (const char* mark : {static_cast<const char*>(nullptr), "eos", "blank", "eop_multifeed"})
                    for (const char* side : {"front", "rear"}) {
                        if (!mark && side[0] == 'r') continue;
                        const Row row{&model, mode, mark, side, pieces};
                        if (Statable(ProfileOf(row))) rows.push_back(row);
                    }
    return rows;
}

// Where a page parts from its side: lines of the sheet at the side's level, then white.
std::string Difference(const jobrun::Page& page, int level)
{
    if (page.p.lines != kAreaLines) return std::to_string(page.p.lines) + " lines";
    for (int y = 0; y < kAreaLines; ++y) {
        const int want = y < kSheetLines ? level : kWhite;
        const SANE_Byte* line = page.Line(uint32_t(y));
        for (int x = 0; x < page.p.bytes_per_line; ++x)
            if (line[x] != want)
                return "line " + std::to_string(y) + " byte " + std::to_string(x) + ": " + std::to_string(line[x]) +
                       " for " + std::to_string(want);
    }
    return "";
}

// Duplex mode 2 starts the next sheet in the rest of the transfer that ended a page: with
// pieces, the next sheet's first end of file lies in that rest, and the device fails the
// read there.
bool DeviceReadFails(const Row& row) { return row.mode == 2 && row.pieceLines != 0; }

// Every page handed out whole is the side of its place in the job.
void ExpectOwnSides(const jobrun::Outcome& o)
{
    for (size_t i = 0; i < o.pages.size(); ++i) {
        if (!o.pages[i].Whole()) continue;
        ASSERT_LT(i, 4u) << "more pages than sides";
        EXPECT_EQ(Difference(o.pages[i], kLevels[i / 2][i % 2]), "") << "page " << i + 1;
    }
}

class EndMarks : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { jobrun::Preload({LIMA_DRIVER, CHARLIE_DRIVER, VELTRO_FILE}); }
};

TEST_P(EndMarks, WholePagesAreTheirSidesPaddedWhite)
{
    const Row& row = GetParam();
    jobrun::Job job;
    job.profile = ProfileOf(row);
    job.source = "ADF Duplex";
    job.lengthMm = kAreaMm;
    const jobrun::Outcome out = jobrun::Run(job);
    SCOPED_TRACE(job.profile);
    RecordProperty("outcome", jobrun::Describe(out));
    jobrun::ExpectBounded(out);
    ASSERT_EQ(out.failure, "");
    ExpectOwnSides(out);
    if (DeviceReadFails(row)) {
        EXPECT_EQ(out.end, SANE_STATUS_IO_ERROR) << jobrun::Describe(out);
    } else {
        // Each mark ends its side as an end of page does, and the device goes on.
        EXPECT_EQ(out.pages.size(), 4u) << jobrun::Describe(out);
        EXPECT_EQ(out.end, SANE_STATUS_NO_DOCS);
    }
    // Cancelled while it goes: it ends within the bound, every whole page its own side.
    job.cancelAfterMs = kCancelAfterMs;
    const jobrun::Outcome cancelled = jobrun::Run(job);
    SCOPED_TRACE("cancelled: " + jobrun::Describe(cancelled));
    jobrun::ExpectBounded(cancelled);
    ExpectOwnSides(cancelled);
    EXPECT_TRUE(cancelled.end == out.end || jobrun::Readable(cancelled.end));
}

INSTANTIATE_TEST_SUITE_P(DuplexModes, EndMarks, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return Name(info.param); });

}  // namespace
