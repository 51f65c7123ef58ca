// A scanner that sends its pages as JPEG and lies in the values it reports for a page
// (width, height, size, bytes per line, mode, restart interval), one at a time at its
// extremes and beside the truth, and in pairs at their extremes, on each road that
// decodes: the reference build's and the second model's drivers, and the backend of the
// JPEG test build; in each style the emulator sends its JPEG: a whole stream, a stream
// whose frame the host rewrites, and bare entropy-coded data the host frames itself. The
// stream the device sends is the page: a row hands out the very page an honest device
// gives, or ends with a readable status; never a page cut or padded to the lie, never an
// allocation sized by it. Where the host makes the frame, the lines are those the data
// hold: bare data tell them only to the last 8-line row of blocks, so such a page holds
// the sheet's rows byte for byte and then what the data's last row holds. Each row runs
// in a child process, whose peak memory is its own.
//
// The faults it exists for: page values checked against themselves rather than against
// the stream the device sent (23 rows failed so); bytes per line past the window sizing
// what is allocated; a height past the stream's lines padded out to the lie; bare data of
// width 1 and one byte a line made a white page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "backend/sane/status_mapping.h"
#include "tests/backend/device_job_runs.h"
#include "tests/backend/row_bounds.h"

extern "C" const char* __asan_default_options() { return row_bounds::kRowSanitizerOptions; }

namespace {

struct Model {
    const char* name;
    const char* device;
    bool pairs;  // lies in pairs, and every value in the host-framed styles: one model of each road
};
const Model kModels[] = {
    {"Lima", "serial=PVXJV", true},
    {"Charlie", "vid=0xFE11 pid=0x0C01 product=pelvox_charlie serial=PVXJV", false},
    {"JpegTest", "vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest serial=PVXJV", true},
};

enum class Style { kJfif, kHeader, kBare };
const char* StyleName(Style s) { return s == Style::kJfif ? "jfif" : s == Style::kHeader ? "header" : "bare"; }

// A sheet shorter than the area, so that the page's end is the device's: Gray at 300 dpi,
// an inch wide.
constexpr int kSheetLines = 314;
// Bare data hold whole rows of 8-line blocks: the sheet's last row reaches line 320.
constexpr int kRowLines = 8;
constexpr int kDataLines = (kSheetLines + kRowLines - 1) / kRowLines * kRowLines;
constexpr uint64_t kUnstated = ~uint64_t{0};
constexpr int kPixels = 300;
constexpr double kAreaMm = 40;
// A cancel that lands while the job's page is on its way.
constexpr int kCancelAfterMs = 250;

struct PageValue {
    const char* key;
    uint64_t largest;
    std::vector<uint64_t> nearTruth;  // lies beside the value an honest device reports
};
const PageValue kValues[] = {
    {"width", 0xFFFFFFFF, {kPixels - 1, kPixels + 1}},
    {"height", 0xFFFFFFFF, {7, kSheetLines - 1, kSheetLines + 1, 0x10000 + 7}},
    {"size", 0xFFFFFFFF, {}},
    {"bpl", 0xFFFFFFFF, {kPixels - 1, kPixels + 1}},
    {"mode", 0xFFFFFFFF, {}},
    {"dri", 0xFFFF, {}},
};

struct Row {
    const Model* model;
    Style style;
    std::string lie;  // the image statement's keys
    bool cancelled;   // run once more with a sane_cancel while it goes
};

std::string Name(const Row& row)
{
    std::string name = std::string(row.model->name) + "_" + StyleName(row.style) + "_";
    for (char c : row.lie) name += (c == ' ' || c == '=') ? '_' : c;
    return name;
}

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.model->name << " jpeg=" << StyleName(row.style) << " image " << row.lie;
}

std::vector<uint64_t> ValuesOf(const PageValue& v)
{
    std::vector<uint64_t> values = {0, 1, v.largest};
    values.insert(values.end(), v.nearTruth.begin(), v.nearTruth.end());
    return values;
}

// Where the host frames the stream: every height on every model; the other values at their
// extremes on one model of each road; and a width and bytes per line of one pixel, which
// would make a page of another geometry from the same data.
void AddFramedRows(const Model& model, Style style, std::vector<Row>* rows)
{
    for (const PageValue& v : kValues) {
        const bool height = std::string(v.key) == "height";
        if (!height && !model.pairs) continue;
        for (uint64_t value : height ? ValuesOf(v) : std::vector<uint64_t>{0, v.largest})
            rows->push_back({&model, style, std::string(v.key) + "=" + std::to_string(value), false});
    }
    rows->push_back({&model, style, "width=1 bpl=1", false});
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const Model& model : kModels) {
        for (Style style : {Style::kHeader, Style::kBare}) AddFramedRows(model, style, &rows);
        for (const PageValue& v : kValues) {
            for (uint64_t value : ValuesOf(v))
                rows.push_back({&model, Style::kJfif, std::string(v.key) + "=" + std::to_string(value), true});
        }
        if (!model.pairs) continue;
        for (size_t a = 0; a < std::size(kValues); ++a)
            for (size_t b = a + 1; b < std::size(kValues); ++b)
                for (uint64_t x : {uint64_t(0), kValues[a].largest})
                    for (uint64_t y : {uint64_t(0), kValues[b].largest})
                        rows.push_back({&model, Style::kJfif,
                                        std::string(kValues[a].key) + "=" + std::to_string(x) + " " + kValues[b].key +
                                            "=" + std::to_string(y),
                                        false});
    }
    return rows;
}

jobrun::Job JobOf(const Model& model, Style style, const std::string& lie)
{
    jobrun::Job job;
    job.profile = std::string("device ") + model.device + " jpeg=" + StyleName(style) + "\n" +
                  "sheets count=1 sides=simplex front=pattern salt=5 length=" + std::to_string(kSheetLines) + "\n";
    if (!lie.empty()) job.profile += "image " + lie + "\n";
    job.lengthMm = kAreaMm;
    return job;
}

// The honest device's job, once a model and style.
const jobrun::Outcome& Honest(const Model& model, Style style)
{
    static std::map<std::string, jobrun::Outcome> honest;
    const std::string key = std::string(model.name) + StyleName(style);
    if (!honest.count(key)) honest[key] = jobrun::Run(JobOf(model, style, ""));
    return honest[key];
}

class JpegPageValues : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { jobrun::Preload({LIMA_DRIVER, CHARLIE_DRIVER, JPEGTEST_DRIVER, VELTRO_FILE}); }
};

uint64_t Stated(const Row& row, const char* key)
{
    const size_t at = row.lie.find(std::string(key) + "=");
    return at == std::string::npos ? kUnstated : std::stoull(row.lie.substr(at + std::strlen(key) + 1));
}

// What a row gives: "Error during device I/O" with no page handed out whole, or a whole
// page whose first sheetRows rows are the honest page's byte for byte (all of it: the
// honest page).
struct Expected {
    bool fails = false;
    uint32_t sheetRows = kSheetLines;
};

// Bytes per line the stream does not hold fail on every road, and so does a height past the
// stream's lines (lines the device lost); a width fails where the backend decodes, and with
// bare data, whose frame takes the width from the page values: the data then make a page of
// another geometry. Bare data tell the lines only to their last row of blocks: a height in
// that row is taken, any other is passed over for every line of the data.
Expected Expect(const Row& row)
{
    Expected e;
    const uint64_t height = Stated(row, "height");
    const bool width = Stated(row, "width") != kUnstated;
    const bool bare = row.style == Style::kBare;
    const uint64_t held = bare ? kDataLines : kSheetLines;
    const bool inLastRow = bare && height != kUnstated && height + kRowLines > kDataLines && height <= kDataLines;
    e.fails = Stated(row, "bpl") != kUnstated || (height != kUnstated && height > held) ||
              (width && (row.model == &kModels[2] || bare));
    if (inLastRow) e.sheetRows = static_cast<uint32_t>(std::min<uint64_t>(height, kSheetLines));
    return e;
}

// Where the page parts from the honest one within the sheet's rows before its last row of
// blocks; empty when it does not. The lines after the sheet are the data's last row here
// and the padding on the honest page, and the backend's filters reach a line or two
// across: the sheet's last row of blocks is not compared.
std::string SheetRowsDiffer(const jobrun::Page& page, const jobrun::Page& truth, uint32_t rows)
{
    const uint32_t compared = std::min<uint32_t>(rows, (kSheetLines - 1) / kRowLines * kRowLines);
    if (page.p.lines < static_cast<int>(rows)) return "a page shorter than the sheet's rows";
    for (uint32_t y = 0; y < compared; ++y) {
        for (int x = 0; x < page.p.bytes_per_line; ++x) {
            if (page.Line(y)[x] != truth.Line(y)[x])
                return "row " + std::to_string(y) + " byte " + std::to_string(x) + ": " +
                       std::to_string(page.Line(y)[x]) + " where the device sent " + std::to_string(truth.Line(y)[x]);
        }
    }
    return "";
}

TEST_P(JpegPageValues, HandOutTheSentPageOrFail)
{
    const Row& row = GetParam();
    const jobrun::Outcome& honest = Honest(*row.model, row.style);
    ASSERT_EQ(honest.failure, "");
    ASSERT_EQ(honest.pages.size(), 1u) << jobrun::Describe(honest);
    ASSERT_TRUE(honest.pages[0].Whole()) << jobrun::Describe(honest);
    // The host's frame gives the honest page that the device's own stream gives.
    if (row.style != Style::kJfif) {
        EXPECT_TRUE(honest.pages[0].bytes == Honest(*row.model, Style::kJfif).pages[0].bytes);
    }
    jobrun::Job job = JobOf(*row.model, row.style, row.lie);
    const jobrun::Outcome out = jobrun::Run(job);
    RecordProperty("outcome", jobrun::Describe(out));
    jobrun::ExpectBounded(out);
    ASSERT_EQ(out.failure, "");
    const Expected expected = Expect(row);
    if (expected.fails) {
        EXPECT_EQ(out.end, SANE_STATUS_IO_ERROR) << jobrun::Describe(out);
        for (const jobrun::Page& page : out.pages) EXPECT_FALSE(page.Whole()) << "a page of lines the stream does not hold";
    } else {
        ASSERT_EQ(out.pages.size(), 1u) << jobrun::Describe(out);
        const jobrun::Page& page = out.pages[0];
        const jobrun::Page& truth = honest.pages[0];
        EXPECT_TRUE(page.Whole()) << jobrun::Describe(out);
        EXPECT_EQ(out.end, honest.end);
        EXPECT_EQ(page.p.lines, truth.p.lines);
        if (row.style != Style::kBare) {
            EXPECT_TRUE(page.bytes == truth.bytes) << "a page other than the one the device sent";
        } else {
            ASSERT_EQ(page.p.bytes_per_line, truth.p.bytes_per_line);
            EXPECT_EQ(SheetRowsDiffer(page, truth, expected.sheetRows), "") << jobrun::Describe(out);
        }
    }
    if (!row.cancelled) return;
    // Cancelled while it goes: it ends within the bound, with no page but the sent one.
    job.cancelAfterMs = kCancelAfterMs;
    const jobrun::Outcome cancelled = jobrun::Run(job);
    SCOPED_TRACE("cancelled: " + jobrun::Describe(cancelled));
    jobrun::ExpectBounded(cancelled);
    for (const jobrun::Page& page : cancelled.pages)
        EXPECT_FALSE(page.Whole() && page.bytes != honest.pages[0].bytes);
    EXPECT_TRUE(cancelled.end == out.end || jobrun::Readable(cancelled.end));
}

INSTANTIATE_TEST_SUITE_P(Lies, JpegPageValues, testing::ValuesIn(Rows()),
                         [](const testing::TestParamInfo<Row>& info) { return Name(info.param); });

}  // namespace
