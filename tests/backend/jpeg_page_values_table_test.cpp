// A scanner that sends its pages as JPEG and lies in the values it reports for a page
// (width, height, size, bytes per line, mode, restart interval), one at a time at its
// extremes and beside the truth, and in pairs at their extremes, on each road that
// decodes: the reference build's and the second model's drivers, and the backend of the
// JPEG test build. The stream the device sends is the page: a row hands out the very page
// an honest device gives, or ends with a readable status; never a page cut or padded to
// the lie, never an allocation sized by it. Each row runs in a child process, whose peak
// memory is its own.
#include <gtest/gtest.h>

#include <cstdio>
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
    bool pairs;  // lies in pairs too: one model of each decoding road
};
const Model kModels[] = {
    {"Lima", "serial=PVXJV", true},
    {"Charlie", "vid=0xFE11 pid=0x0C01 product=pelvox_charlie serial=PVXJV", false},
    {"JpegTest", "vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest serial=PVXJV", true},
};

// A sheet shorter than the area, so that the page's end is the device's: Gray at 300 dpi,
// an inch wide.
constexpr int kSheetLines = 314;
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
    std::string lie;  // the image statement's keys
    bool cancelled;   // run once more with a sane_cancel while it goes
};

std::string Name(const Row& row)
{
    std::string name = std::string(row.model->name) + "_";
    for (char c : row.lie) name += (c == ' ' || c == '=') ? '_' : c;
    return name;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.model->name << " image " << row.lie; }

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const Model& model : kModels) {
        for (const PageValue& v : kValues) {
            std::vector<uint64_t> values = {0, 1, v.largest};
            values.insert(values.end(), v.nearTruth.begin(), v.nearTruth.end());
            for (uint64_t value : values)
                rows.push_back({&model, std::string(v.key) + "=" + std::to_string(value), true});
        }
        if (!model.pairs) continue;
        for (size_t a = 0; a < std::size(kValues); ++a)
            for (size_t b = a + 1; b < std::size(kValues); ++b)
                for (uint64_t x : {uint64_t(0), kValues[a].largest})
                    for (uint64_t y : {uint64_t(0), kValues[b].largest})
                        rows.push_back({&model,
                                        std::string(kValues[a].key) + "=" + std::to_string(x) + " " + kValues[b].key +
                                            "=" + std::to_string(y),
                                        false});
    }
    return rows;
}

jobrun::Job JobOf(const Model& model, const std::string& lie)
{
    jobrun::Job job;
    job.profile = std::string("device ") + model.device + " jpeg=jfif\n" +
                  "sheets count=1 sides=simplex front=pattern salt=5 length=" + std::to_string(kSheetLines) + "\n";
    if (!lie.empty()) job.profile += "image " + lie + "\n";
    job.lengthMm = kAreaMm;
    return job;
}

// The honest device's job, once a model.
const jobrun::Outcome& Honest(const Model& model)
{
    static std::map<std::string, jobrun::Outcome> honest;
    if (!honest.count(model.name)) honest[model.name] = jobrun::Run(JobOf(model, ""));
    return honest[model.name];
}

class JpegPageValues : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() { jobrun::Preload({LIMA_DRIVER, CHARLIE_DRIVER, JPEGTEST_DRIVER, VELTRO_FILE}); }
};

// Whether the row's lie fails the page on its road: bytes per line the stream does not
// hold, on every road; a height past the stream's lines (lines the device lost); and the
// width where the backend decodes. Every other lie gives the page an honest device gives.
bool Fails(const Row& row)
{
    const size_t height = row.lie.find("height=");
    return row.lie.find("bpl=") != std::string::npos ||
           (height != std::string::npos && std::stoull(row.lie.substr(height + 7)) > kSheetLines) ||
           (row.model == &kModels[2] && row.lie.find("width=") != std::string::npos);
}

TEST_P(JpegPageValues, HandOutTheSentPageOrFail)
{
    const Row& row = GetParam();
    const jobrun::Outcome& honest = Honest(*row.model);
    ASSERT_EQ(honest.failure, "");
    ASSERT_EQ(honest.pages.size(), 1u) << jobrun::Describe(honest);
    ASSERT_TRUE(honest.pages[0].Whole()) << jobrun::Describe(honest);
    jobrun::Job job = JobOf(*row.model, row.lie);
    const jobrun::Outcome out = jobrun::Run(job);
    RecordProperty("outcome", jobrun::Describe(out));
    jobrun::ExpectBounded(out);
    ASSERT_EQ(out.failure, "");
    if (Fails(row)) {
        EXPECT_TRUE(jobrun::Readable(out.end)) << jobrun::Describe(out);
        for (const jobrun::Page& page : out.pages) EXPECT_FALSE(page.Whole()) << "a page of lines the stream does not hold";
    } else {
        ASSERT_EQ(out.pages.size(), 1u) << jobrun::Describe(out);
        EXPECT_TRUE(out.pages[0].Whole()) << jobrun::Describe(out);
        EXPECT_EQ(out.pages[0].p.lines, honest.pages[0].p.lines);
        EXPECT_TRUE(out.pages[0].bytes == honest.pages[0].bytes) << "a page other than the one the device sent";
        EXPECT_EQ(out.end, honest.end);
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
