// Scanning through the SANE entry points against the stand-in driver, whose delivery
// thread hands each scripted page to the image call-back: whole pages, batches,
// pieces of long pages, JPEG pages, and every way a page can end badly.
#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/acquisition/page_acquisition.h"
#include "backend/acquisition/resolution_change.h"
#include "backend/backend_globals.h"
#include "backend/binding/device_discovery.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/fake_world.h"
#include "tests/backend/packed_field.h"
#include "tests/backend/scan_settings.h"
#include "tests/pages/page_render.h"

namespace {

const std::string kDriverDir = FAKE_DRIVER_DIR;
const std::string kVeltroDir = FAKE_VELTRO_DIR;
constexpr long long kEndOfPage = -2022;

std::vector<uint8_t> Pattern(size_t size, int salt)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + salt * 31 + i / 97) & 0xFF);
    return bytes;
}

// A raw page in `pieces` deliveries of whole lines, the last one with end of page.
ScriptedPage RawPage(const std::vector<uint8_t>& bytes, size_t bytesPerLine, size_t pieces)
{
    ScriptedPage page;
    const size_t lines = bytes.size() / bytesPerLine;
    size_t line = 0;
    for (size_t p = 0; p < pieces; ++p) {
        const size_t next = p + 1 == pieces ? lines : line + lines / pieces;
        ScriptedDelivery d;
        d.bytes.assign(bytes.begin() + line * bytesPerLine, bytes.begin() + next * bytesPerLine);
        d.lines = static_cast<long>(next - line);
        d.pixels = 0;
        if (p + 1 == pieces)
            d.status = {kEndOfPage};
        page.push_back(d);
        line = next;
    }
    return page;
}

ScriptedDelivery StatusOnly(std::vector<long long> status, uint32_t size = 0xFFFFFFFF)
{
    ScriptedDelivery d;
    d.statusOnly = true;
    d.statusOnlySize = size;
    d.status = std::move(status);
    return d;
}

int Count(const std::string& call)
{
    int n = 0;
    for (const std::string& c : g_world.journal)
        n += c == call;
    return n;
}

class Scan : public testing::Test {
protected:
    void SetUp() override
    {
        g_world.Reset();
        DEVICEABILITY_VER200& a = g_world.ability;
        a.BaseRes = 600;
        a.FlatbedMaxWidth = a.ADFMaxWidth = 5100;
        a.FlatbedMaxLength = a.ADFMaxLength = 7016;
        a.MinimumRes = 75;
        a.LineartPixelBound = 32;
        a.GrayPixelBound = a.ColorPixelBound = 4;
        a.DeviceType = 0x80 | 0x04;  // flatbed and duplex feeder
        a.ScanMethod = 0x10 | 0x20;
        ASSERT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
        g_LibraryFolders[0] = kDriverDir.c_str();
        g_LibraryFolders[1] = kVeltroDir.c_str();
        g_uWarmUpRetryMicroseconds = 1000;
        ASSERT_EQ(AppendDevice("libusb:001:002", "Pelvox", "fakeqv", "Scanner"), SANE_STATUS_GOOD);
    }

    // sane_cancel, and the next call on the handle, which waits for the end of the job
    // that the cancel asked.
    void CancelAndWait()
    {
        sane_pelvox_adv_cancel(h_);
        EXPECT_EQ(sane_pelvox_adv_get_parameters(h_, nullptr), SANE_STATUS_GOOD);
    }

    void TearDown() override
    {
        if (h_)
            sane_pelvox_adv_close(h_);
        sane_pelvox_adv_exit();
        g_LibraryFolders[0] = saved_[0];
        g_LibraryFolders[1] = saved_[1];
        g_uWarmUpRetryMicroseconds = 1000000;
    }

    // Opens the scanner and sets mode, source, resolution and a small area.
    void Open(const char* mode, const char* source, int dpi = 100, double widthMm = 30,
              double lengthMm = 20)
    {
        ASSERT_EQ(sane_pelvox_adv_open("libusb:001:002", &h_), SANE_STATUS_GOOD);
        s_ = g_pCurrentScanner;
        SetScanSettings(h_, mode, source, dpi, widthMm, lengthMm);
        ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &params_), SANE_STATUS_GOOD);
        g_world.journal.clear();
    }

    void SetWord(int option, SANE_Word w) { SetWordOption(h_, option, w); }
    void SetString(int option, const char* text) { SetStringOption(h_, option, text); }

    size_t PageBytes() const { return size_t(params_.bytes_per_line) * params_.lines; }

    // Reads the page in chunks until end of file.
    std::vector<uint8_t> ReadPage(SANE_Int chunk = 1000)
    {
        std::vector<uint8_t> page;
        std::vector<uint8_t> buffer(chunk);
        for (;;) {
            SANE_Int length = -1;
            const SANE_Status st = sane_pelvox_adv_read(h_, buffer.data(), chunk, &length);
            if (st == SANE_STATUS_EOF) {
                EXPECT_EQ(length, 0);
                return page;
            }
            EXPECT_EQ(st, SANE_STATUS_GOOD);
            if (st != SANE_STATUS_GOOD)
                return page;
            page.insert(page.end(), buffer.begin(), buffer.begin() + length);
        }
    }

    // The page buffer is gone and nothing is left to read; a job the driver started
    // has been stopped.
    void ExpectJobEnded(bool jobWasStarted = true)
    {
        SANE_Byte byte;
        SANE_Int length = -1;
        EXPECT_EQ(sane_pelvox_adv_read(h_, &byte, 1, &length), SANE_STATUS_CANCELLED);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
        EXPECT_FALSE(s_->start_scan_job);
        ASSERT_FALSE(g_world.journal.empty());
        if (jobWasStarted) {
            EXPECT_EQ(g_world.journal.back(), "QVStopJob") << Journal();
        }
    }

    SANE_Handle h_ = nullptr;
    Qorvane_Scanner* s_ = nullptr;
    SANE_Parameters params_{};
    const char* saved_[2] = {g_LibraryFolders[0], g_LibraryFolders[1]};
};

TEST_F(Scan, GrayPageArrivesWholeAndTheFeederRunsDry)
{
    Open("Gray", "ADF Front");
    ASSERT_GT(params_.lines, 0);
    EXPECT_EQ(params_.format, SANE_FRAME_GRAY);
    const std::vector<uint8_t> page = Pattern(PageBytes(), 1);
    g_world.pages = {RawPage(page, params_.bytes_per_line, 3)};

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(Journal(),
              "QVStartJob QVSensorStatus QVSetParameter QVSetGamma 1 QVSetGamma 2 QVSetGamma 3 "
              "QVStartScan");
    SANE_Parameters after{};
    ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &after), SANE_STATUS_GOOD);
    EXPECT_EQ(after.pixels_per_line, params_.pixels_per_line);
    EXPECT_EQ(after.lines, params_.lines);
    EXPECT_EQ(after.bytes_per_line, params_.bytes_per_line);
    EXPECT_EQ(ReadPage(), page);

    SCANPARAMETER_VER200 sent;
    ASSERT_EQ(g_world.recordsIn["parameter"].size(), sizeof sent);
    std::memcpy(&sent, g_world.recordsIn["parameter"].data(), sizeof sent);
    EXPECT_EQ(Field(sent.PixelNum), uint32_t(params_.pixels_per_line));
    EXPECT_EQ(Field(sent.LineNum), uint32_t(params_.lines));
    EXPECT_EQ(Field(sent.ScanMethod), 1);
    EXPECT_EQ(g_world.recordsIn["gamma 3"].size(), 256u);

    g_world.journal.clear();
    EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_NO_DOCS);
    EXPECT_EQ(Journal(), "QVStopScan 0 QVSensorStatus QVStopJob");
    ExpectJobEnded();
}

TEST_F(Scan, DuplexBatchOfColourPages)
{
    Open("Color", "ADF Duplex");
    EXPECT_EQ(params_.format, SANE_FRAME_RGB);
    std::vector<std::vector<uint8_t>> sent;
    for (int i = 0; i < 6; ++i) {
        sent.push_back(Pattern(PageBytes(), i));
        g_world.pages.push_back(RawPage(sent.back(), params_.bytes_per_line, 1 + i % 3));
    }
    std::vector<int> sides;
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD) << i;
        sides.push_back(s_->bFrontScan);
        // One read larger than the page takes all of it.
        EXPECT_EQ(ReadPage(static_cast<SANE_Int>(PageBytes() + 100)), sent[i]) << i;
    }
    EXPECT_EQ(sides, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_NO_DOCS);
    EXPECT_EQ(Count("QVStartJob"), 1);
    EXPECT_EQ(Count("QVSetParameter"), 1);
    EXPECT_EQ(Count("QVStartScan"), 6);
    ExpectJobEnded();
}

struct FaultCase {
    const char* label;
    std::vector<ScriptedDelivery> deliveries;  // appended to the start of a page
    const char* failingCall;
    long result;
    int feederPaper;
    SANE_Status status;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

class ScanFault : public Scan, public testing::WithParamInterface<FaultCase> {};

TEST_P(ScanFault, EndsTheJobWithTheStatusAUserSees)
{
    const FaultCase& c = GetParam();
    Open("Gray", "ADF Front");
    ScriptedPage page;
    ScriptedDelivery firstLines;
    firstLines.bytes = Pattern(params_.bytes_per_line * 2, 3);
    firstLines.lines = 2;
    page.push_back(firstLines);
    page.insert(page.end(), c.deliveries.begin(), c.deliveries.end());
    g_world.pages = {page};
    if (c.failingCall)
        g_world.results[c.failingCall] = c.result;
    g_world.feederPaper = c.feederPaper;
    EXPECT_EQ(sane_pelvox_adv_start(h_), c.status);
    ExpectJobEnded(!c.failingCall || std::string(c.failingCall) != "QVStartJob");
}

std::vector<ScriptedDelivery> TooMuchData()
{
    ScriptedDelivery d;
    d.bytes.assign(64 * 1024, 0x5A);  // far beyond a page of a few kilobytes
    d.lines = 10;
    return {d, StatusOnly({kEndOfPage}, 0)};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ScanFault,
    testing::Values(
        FaultCase{"PaperJam", {StatusOnly({-2013})}, nullptr, 0, -1, SANE_STATUS_JAMMED},
        FaultCase{"CoverOpen", {StatusOnly({-2014}, 0)}, nullptr, 0, -1, SANE_STATUS_COVER_OPEN},
        FaultCase{"MultipleFeed", {StatusOnly({-3101})}, nullptr, 0, -1, SANE_STATUS_JAMMED},
        FaultCase{"DriverFailure", {StatusOnly({-2999})}, nullptr, 0, -1, SANE_STATUS_IO_ERROR},
        FaultCase{"EmptyFeeder", {}, nullptr, 0, 0, SANE_STATUS_NO_DOCS},
        FaultCase{"JobCannotStart", {}, "QVStartJob", -2001, -1, SANE_STATUS_DEVICE_BUSY},
        FaultCase{"PageCannotStart", {}, "QVStartScan", -2014, -1, SANE_STATUS_COVER_OPEN},
        FaultCase{"SensorFails", {}, "QVSensorStatus", -2019, -1, SANE_STATUS_INVAL},
        // The driver's check refuses the request: the caller's mistake. The same code from
        // the gamma step or from the JPEG writer mid-page is a fault of the scan.
        FaultCase{"RequestRefused", {}, "QVSetParameter", -2005, -1, SANE_STATUS_INVAL},
        FaultCase{"GammaRefused", {}, "QVSetGamma", -2005, -1, SANE_STATUS_IO_ERROR},
        FaultCase{"WriterFault", {StatusOnly({-2005})}, nullptr, 0, -1, SANE_STATUS_IO_ERROR},
        FaultCase{"PageOverflowsItsBuffer", TooMuchData(), nullptr, 0, -1, SANE_STATUS_IO_ERROR}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.label; });

TEST_F(Scan, StatusOnlyDeliveriesCopyNothing)
{
    Open("Gray", "ADF Front");
    const std::vector<uint8_t> page = Pattern(PageBytes(), 5);
    ScriptedPage script = RawPage(page, params_.bytes_per_line, 2);
    script.insert(script.begin() + 1, StatusOnly({}, 0xFFFFFFFF));
    script.insert(script.begin() + 1, StatusOnly({}, 0));
    g_world.pages = {script};
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadPage(), page);
}

TEST_F(Scan, LongPageArrivesInPiecesIntoOnePage)
{
    Open("Gray", "ADF Front");
    const std::vector<uint8_t> page = Pattern(PageBytes(), 6);
    const size_t half = (params_.lines / 2) * size_t(params_.bytes_per_line);
    ScriptedDelivery first;
    first.bytes.assign(page.begin(), page.begin() + half);
    first.status = {-2038};
    ScriptedDelivery second;
    second.bytes.assign(page.begin() + half, page.end());
    second.status = {kEndOfPage};
    g_world.pages = {{first}, {second}};
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(ReadPage(), page);
    EXPECT_NE(Journal().find("QVStartScan QVStopScan 0 QVStartScan"), std::string::npos) << Journal();
}

// While the scanner warms up, the parameter step and the page start are each run again one
// pause apart, at most 32 times in all; a warm-up that outlasts them is a busy device.
class WarmUp : public Scan, public testing::WithParamInterface<const char*> {};

TEST_P(WarmUp, StepRunsAgainUpTo32Times)
{
    const std::string step = GetParam();
    Open("Gray", "ADF Front");
    g_world.resultSequences[step] = {-2009, -2009, -2009, -2009};
    const std::vector<uint8_t> bytes = Pattern(PageBytes(), 7);
    g_world.pages = {RawPage(bytes, params_.bytes_per_line, 1)};
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(Count(step), 5);
    EXPECT_EQ(ReadPage(), bytes);
    CancelAndWait();

    g_world.journal.clear();
    g_world.results[step] = -2009;
    g_world.pages = {RawPage(bytes, params_.bytes_per_line, 1)};
    EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(Count(step), kMaxParameterSends);
    if (step == "QVSetParameter") {
        EXPECT_EQ(Count("QVStartScan"), 0);
    }
    ExpectJobEnded();
}

INSTANTIATE_TEST_SUITE_P(Steps, WarmUp, testing::Values("QVSetParameter", "QVStartScan"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(Scan, CancelStopsThePageWithCancelOnlyWhenDataRemain)
{
    Open("Gray", "ADF Front");
    g_world.pages = {RawPage(Pattern(PageBytes(), 8), params_.bytes_per_line, 1),
                     RawPage(Pattern(PageBytes(), 9), params_.bytes_per_line, 1)};
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    SANE_Byte some[10];
    SANE_Int length = 0;
    ASSERT_EQ(sane_pelvox_adv_read(h_, some, sizeof some, &length), SANE_STATUS_GOOD);
    g_world.journal.clear();
    CancelAndWait();
    EXPECT_EQ(Journal(), "QVStopScan 1 QVStopJob");
    ExpectJobEnded();

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    ReadPage();
    g_world.journal.clear();
    CancelAndWait();
    EXPECT_EQ(Journal(), "QVStopScan 0 QVStopJob");
}

// The handle a signal handler cancels, as scanimage's Ctrl-C handler does.
SANE_Handle g_handleToCancel = nullptr;
void CancelOnSignal(int)
{
    sane_pelvox_adv_cancel(g_handleToCancel);
}

// sane_start waits for a page that does not come, and a cancel lands: from another
// thread, or from a signal handler on the waiting thread itself. The start answers
// cancelled, the page is stopped with cancel (the cancel relay may carry the cancel to the
// driver once more while the start still waits), the job is ended exactly once and last,
// and the next start begins a new job.
TEST_F(Scan, CancelEndsAStartThatWaitsForItsPage)
{
    struct sigaction action {};
    action.sa_handler = CancelOnSignal;
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
    for (const bool fromSignal : {false, true}) {
        SCOPED_TRACE(fromSignal ? "signal handler" : "another thread");
        Open("Gray", "ADF Front");
        g_handleToCancel = h_;
        const std::vector<uint8_t> page = Pattern(PageBytes(), 5);
        ScriptedDelivery half;
        half.bytes.assign(page.begin(), page.begin() + PageBytes() / 2);
        g_world.pages = {{half}, RawPage(page, params_.bytes_per_line, 1)};
        const pthread_t starter = pthread_self();
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (fromSignal)
                pthread_kill(starter, SIGUSR1);
            else
                sane_pelvox_adv_cancel(h_);
        });
        EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_CANCELLED);
        canceller.join();
        EXPECT_GE(Count("QVStopScan 1"), 1) << Journal();
        EXPECT_LE(Count("QVStopScan 1"), 2) << Journal();
        EXPECT_EQ(Count("QVStopScan 0"), 0) << Journal();
        EXPECT_EQ(Count("QVStopJob"), 1) << Journal();
        ExpectJobEnded();
        CancelAndWait();
        EXPECT_EQ(Count("QVStopJob"), 1) << "nothing left to stop";

        g_world.journal.clear();
        ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
        EXPECT_EQ(Count("QVStartJob"), 1);
        EXPECT_EQ(ReadPage(), page);
        sane_pelvox_adv_close(h_);
        h_ = nullptr;
    }
    sigaction(SIGUSR1, &saved, nullptr);
}

TEST_F(Scan, PageLimitsOfPreviewFlatbedAndCacheCount)
{
    struct Case {
        const char* source;
        bool preview;
        bool countThree;
        int pagesDelivered;
    } cases[] = {{"ADF Front", true, false, 1}, {"Flatbed", false, false, 1}, {"ADF Front", false, true, 3}};
    for (const Case& c : cases) {
        Open("Gray", c.source);
        if (c.preview)
            SetWord(OPT_PREVIEW, SANE_TRUE);
        if (c.countThree) {
            SetString(OPT_CACHE_MODE, "None");
            SetWord(OPT_CACHE_MODE_SETTING_1, SANE_FALSE);
            SetWord(OPT_CACHE_MODE_SETTING_2, 3);
        }
        ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &params_), SANE_STATUS_GOOD);
        g_world.pages.clear();
        for (int i = 0; i < 5; ++i)
            g_world.pages.push_back(RawPage(Pattern(PageBytes(), i), params_.bytes_per_line, 1));
        int delivered = 0;
        while (sane_pelvox_adv_start(h_) == SANE_STATUS_GOOD) {
            ReadPage();
            ++delivered;
        }
        EXPECT_EQ(delivered, c.pagesDelivered) << c.source;
        ExpectJobEnded();
        sane_pelvox_adv_close(h_);
        h_ = nullptr;
    }
}

TEST_F(Scan, NothingToReadBeforeAStart)
{
    Open("Gray", "ADF Front");
    SANE_Byte byte;
    SANE_Int length = -1;
    EXPECT_EQ(sane_pelvox_adv_read(h_, &byte, 1, &length), SANE_STATUS_CANCELLED);
    EXPECT_EQ(length, 0);
    SANE_Int fd = 0;
    EXPECT_EQ(sane_pelvox_adv_get_select_fd(h_, &fd), SANE_STATUS_INVAL);
    EXPECT_EQ(sane_pelvox_adv_set_io_mode(h_, SANE_TRUE), SANE_STATUS_INVAL);
}

// The registered models never send JPEG; a scanner whose abilities offer it has its
// pages collected compressed and decoded in place at the end of the page.
class JpegScan : public Scan {
protected:
    void SetUp() override
    {
        Scan::SetUp();
        g_world.ability.ImageType = 0x1000 | 0x10000;
    }

    void DescribePage()
    {
        g_world.imageInfo.Version = 200;
        g_world.imageInfo.Size = sizeof g_world.imageInfo;
        g_world.imageInfo.Width = params_.pixels_per_line;
        g_world.imageInfo.Height = params_.lines;
        g_world.imageInfo.BytesPerLine = params_.bytes_per_line;
    }

    static ScriptedDelivery Compressed(const std::vector<uint8_t>& all, size_t from, size_t to,
                                       long lines, std::vector<long long> status)
    {
        ScriptedDelivery d;
        d.bytes.assign(all.begin() + from, all.begin() + to);
        d.lines = lines;
        d.status = std::move(status);
        return d;
    }
};

TEST_F(JpegScan, PageIsDecodedInPlace)
{
    Open("Color", "ADF Front");
    DescribePage();
    const std::vector<uint8_t> jpeg = Pattern(1500, 11);
    g_world.pages = {{Compressed(jpeg, 0, 600, -1, {}), Compressed(jpeg, 600, 1000, -1, {}),
                      Compressed(jpeg, 1000, 1500, params_.lines, {kEndOfPage})}};
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    SCANPARAMETER_VER200 sent;
    std::memcpy(&sent, g_world.recordsIn["parameter"].data(), sizeof sent);
    EXPECT_EQ(Field(sent.ScanMode), 0x5000004u);
    std::vector<uint8_t> expected(PageBytes());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = jpeg[i % jpeg.size()];
    EXPECT_EQ(ReadPage(), expected);
    EXPECT_NE(Journal().find("QVRequestImageInfo QVMemFree JpegDecoder FreeMemory"), std::string::npos)
        << Journal();
}

// A failure the driver reports alone, in the form of a piece of compressed data (lines
// -1), ends the page with it instead of leaving sane_start waiting for a page end.
TEST_F(JpegScan, StatusAloneAmongPiecesEndsThePage)
{
    Open("Gray", "ADF Front");
    DescribePage();
    const std::vector<uint8_t> jpeg = Pattern(500, 15);
    g_world.pages = {{Compressed(jpeg, 0, 500, -1, {}), StatusOnly({-2999})}};
    EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(Count("JpegDecoder"), 0);
    ExpectJobEnded();
}

// The decoder's page is as large as its stream: a device that reports more lines, or more
// colours, than the stream holds has no such page to copy.
TEST_F(JpegScan, PageTheStreamDoesNotHoldIsAnIoError)
{
    Open("Color", "ADF Front");
    DescribePage();
    const std::vector<uint8_t> jpeg = Pattern(500, 14);
    const uint32_t width = static_cast<uint32_t>(params_.pixels_per_line);
    const uint32_t lines = static_cast<uint32_t>(params_.lines);
    for (const auto stream : {FakeWorld::StreamFacts{width, lines / 2, 24},
                              FakeWorld::StreamFacts{width, lines, 8}}) {
        g_world.jpegStream = stream;
        g_world.pages = {{Compressed(jpeg, 0, 500, params_.lines, {kEndOfPage})}};
        EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_IO_ERROR) << stream.lines << " " << stream.bits;
        ExpectJobEnded();
    }
}

TEST_F(JpegScan, UndecodablePageOrOneLargerThanItsBufferIsAnIoError)
{
    Open("Gray", "ADF Front");
    DescribePage();
    const std::vector<uint8_t> jpeg = Pattern(500, 12);
    // A refused stream (message), and a damaged one decoded with its lost part flat (status).
    for (const long failure : {-4002L, -1007L}) {
        g_world.pages = {{Compressed(jpeg, 0, 500, params_.lines, {kEndOfPage})}};
        g_world.results["JpegDecoder"] = failure;
        EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_IO_ERROR) << failure;
        ExpectJobEnded();
    }

    g_world.results.erase("JpegDecoder");
    const std::vector<uint8_t> huge = Pattern(PageBytes() + 4096 + 1, 13);
    g_world.pages = {{Compressed(huge, 0, huge.size(), -1, {}), StatusOnly({kEndOfPage}, 0)}};
    EXPECT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_IO_ERROR);
    EXPECT_EQ(Count("JpegDecoder"), 2);  // only the failing pages reached the decoder
    ExpectJobEnded();
}

// A resolution below the scanner's minimum is scanned at the minimum and delivered at
// the asked one; a reduction that cannot get its buffers ends the job with no-memory.
TEST_F(Scan, ResolutionBelowTheMinimumIsReducedAfterTheScan)
{
    g_world.ability.MinimumRes = 100;
    Open("Gray", "ADF Front", 75, 30, 20);
    const uint32_t width = 116, lines = 78;  // 30 x 20 mm at 100 dpi, 4-pixel bound
    const std::vector<uint8_t> page = Pattern(size_t(width) * lines, 4);
    g_world.pages = {RawPage(page, width, 2), RawPage(page, width, 1)};

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    SCANPARAMETER_VER200 sent;
    std::memcpy(&sent, g_world.recordsIn["parameter"].data(), sizeof sent);
    EXPECT_EQ(Field(sent.XRes), 100);
    EXPECT_EQ(Field(sent.PixelNum), width);
    EXPECT_EQ(Field(sent.LineNum), lines);
    SANE_Parameters after{};
    ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &after), SANE_STATUS_GOOD);
    EXPECT_EQ(after.pixels_per_line, 87);
    EXPECT_EQ(after.lines, 58);
    EXPECT_EQ(after.bytes_per_line, 87);
    Image_Info info{width, lines, width, 8, 100};
    std::vector<uint8_t> reduced(page.size());
    ASSERT_EQ(AlterImageResolution(page.data(), page.size(), reduced.data(), reduced.size(), &info, 75),
              SANE_STATUS_GOOD);
    reduced.resize(size_t(87) * 58);
    EXPECT_EQ(ReadPage(), reduced);

    g_pfnScaleAlloc = [](size_t) -> void* { return nullptr; };
    const SANE_Status st = sane_pelvox_adv_start(h_);
    g_pfnScaleAlloc = std::malloc;
    EXPECT_EQ(st, SANE_STATUS_NO_MEM);
    ExpectJobEnded();
}

}  // namespace

// A driver of the older interface: the job's calls in their order, the parameter sent
// again while the scanner warms up, the page read by the front end's thread, and a
// cancel with data left.
TEST_F(Scan, OlderInterfaceJobFromStartToCancel)
{
    SCANNERABILITYEX& a = g_world.abilityEx;
    a.ScanMethod = 0x04 | 0x10;
    a.ADFMaxWidth = 2550;
    a.ADFMaxLength = 4200;
    a.GrayPixelBound = 1;
    ASSERT_EQ(AppendDevice("libusb:001:003", "Pelvox", "fakeolder", "Scanner"), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_pelvox_adv_open("libusb:001:003", &h_), SANE_STATUS_GOOD);
    s_ = g_pCurrentScanner;
    SetScanSettings(h_, "Gray", "ADF Duplex", 100, 30, 20);
    ASSERT_EQ(sane_pelvox_adv_get_parameters(h_, &params_), SANE_STATUS_GOOD);
    ASSERT_EQ(setenv("PELVOX_FAKE_OLDER_SHEETS", "count=1 salt=3", 1), 0);
    g_world.resultSequences["SetScanParameter"] = {2009, -2000, 0};
    g_world.journal.clear();

    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(Journal(),
              "StartScanJob GetADFStatus SetBatchScanParameter SetScanParameter SetScanParameter "
              "SetScanParameter SetGammaTable SetGammaTable SetGammaTable StartScan ReadScan");
    const std::vector<uint8_t> front = ReadPage();
    ASSERT_EQ(front.size(), PageBytes());
    const auto width = static_cast<uint32_t>(params_.bytes_per_line);
    for (size_t i = 0; i < front.size(); ++i)
        ASSERT_EQ(front[i], pelvox::pages::PatternSample(3, 1, 0, i % width, i / width, 0)) << i;
    EXPECT_EQ(g_world.recordsIn["gamma 3"].size(), 256u);

    g_world.journal.clear();
    ASSERT_EQ(sane_pelvox_adv_start(h_), SANE_STATUS_GOOD);
    EXPECT_EQ(s_->bFrontScan, 0);
    EXPECT_EQ(Journal(), "StopScan GetADFStatus StartScan ReadScan");
    SANE_Byte byte;
    SANE_Int length = 0;
    ASSERT_EQ(sane_pelvox_adv_read(h_, &byte, 1, &length), SANE_STATUS_GOOD);
    EXPECT_EQ(byte, pelvox::pages::PatternSample(3, 1, 1, 0, 0, 0));

    g_world.journal.clear();
    CancelAndWait();
    EXPECT_EQ(Journal(), "DoCancel StopScan EndScanJob");
    EXPECT_FALSE(s_->start_scan_job);
    EXPECT_EQ(s_->driver_buffer.pBuffer, nullptr);
    unsetenv("PELVOX_FAKE_OLDER_SHEETS");
}
