// The crop exports that may run on two threads at once, two threads over every pair of
// their stateful families (the same family twice among them): each thread's jobs answer
// what they answer alone. Built with ThreadSanitizer (crop_threads_tsan.sh), the run also
// shows that every touch of the engine's shared state (its hold stack, the JPEG crop's job
// slots and the lines the sides' next pages skip) happens under the engine's hold.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/page_output_exports.h"
#include "veltro/result_codes.h"

namespace {

constexpr uint32_t kPixels = 300, kLines = 420, kTopLines = 210;

// A gray feeder page at 100 dpi: paper of 2.1 x 3 inches with lines of print, turned by 3
// degrees, on a dark backing.
const std::vector<uint8_t>& Sheet()
{
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> px(size_t(kPixels) * kLines, 16);
        const double a = 3 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
        for (uint32_t y = 0; y < kLines; ++y)
            for (uint32_t x = 0; x < kPixels; ++x) {
                const double dx = x - kPixels / 2.0, dy = y - kLines / 2.0;
                if (std::fabs(dx * c + dy * s) <= 105 && std::fabs(-dx * s + dy * c) <= 150)
                    px[size_t(y) * kPixels + x] = (y / 6) % 4 == 0 && std::fabs(dx) < 75 ? 60 : 230;
            }
        return px;
    }();
    return page;
}

NIDATA SheetRecord(uint32_t lines = kLines)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = kModeGray;
    in.BitsPerPixel = 8;
    in.SamplePerPixel = 1;
    in.Pixel = in.BytesPerLine = kPixels;
    in.Line = lines;
    in.XRes = in.YRes = 100;
    in.BackgroundColor = 16;
    in.CurPages = 1;
    ni.OutImage.OutMode = kModeGray;
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    return ni;
}

struct Answer {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Answer& o) const
    {
        return msg == o.msg && status == o.status && width == o.width && height == o.height && bytes == o.bytes;
    }
};

// The answer of a call that handed out `lines` rows of the record's ImageWidth in `out`,
// which it releases.
Answer Handed(int64_t msg, int64_t status, const NIDATA& ni, void* out, int64_t lines)
{
    Answer a{msg, status, ni.OutImage.ImageWidth, uint32_t(lines), {}};
    if (msg == SS_SUCCESS && out) {
        const auto* p = static_cast<const uint8_t*>(out);
        a.bytes.assign(p, p + size_t(a.width) * size_t(lines));
    }
    FreeMemory(out);
    return a;
}

// The side analysed, then read. The library holds one analysed strip at a time: a read
// that finds the other thread's analysis after its own is refused, and the job given
// again, as a caller gives it.
Answer StripCrop()
{
    for (int tries = 0;; ++tries) {
        NIDATA ni = SheetRecord();
        int64_t status = 0, lines = 0;
        const int64_t msg = DeskewCropCont(Sheet().data(), nullptr, &ni, nullptr, &status, &lines);
        if (msg != SS_SUCCESS) return {msg, status, 0, 0, {}};
        void* out = nullptr;
        const int64_t read = GetDeskewCropContImage(Sheet().data(), &out, &ni, nullptr, &status, lines);
        if (read == SS_ILLEGALDATA && status == ERR_STREAMENDED && tries < 100) continue;
        return Handed(read, status, ni, out, ni.OutImage.ImageHeight);
    }
}

template <int64_t (*Export)(const void*, void**, NIDATA*, void*, int64_t*)>
Answer PageExport()
{
    NIDATA ni = SheetRecord();
    void* out = nullptr;
    int64_t status = 0;
    const int64_t msg = Export(Sheet().data(), &out, &ni, nullptr, &status);
    return Handed(msg, status, ni, out, ni.OutImage.ImageHeight);
}

// Both sides of a duplex sheet, the page for each.
Answer Merge()
{
    NIDATA ni = SheetRecord();
    ni.InImage.ScanType = 2;
    ni.OutImage.Merge2Side = 1;
    void* out = nullptr;
    int64_t status = 0;
    const int64_t msg = Merge2Side(Sheet().data(), &out, &ni, Sheet().data(), &status);
    return Handed(msg, status, ni, out, ni.OutImage.ImageHeight);
}

// The page in two raster strips, then the call that asks for it cropped and deskewed.
template <bool Cont>
Answer JpegCropPage()
{
    NIDATA ni = SheetRecord();
    uint64_t jfif = 0;
    int64_t status = 0, lines = 0;
    const auto call = [&](const void* src, void** des) {
        return Cont ? JpegCropCont(src, des, &ni, &jfif, &status, 0, nullptr, 0, 0, &lines)
                    : JpegCrop(src, des, &ni, &jfif, &status, 0, &lines);
    };
    for (const uint32_t top : {0u, kTopLines}) {
        ni.InImage.Line = top == 0 ? kTopLines : kLines - kTopLines;
        const int64_t msg = call(Sheet().data() + size_t(top) * kPixels, nullptr);
        if (msg != SS_SUCCESS) return {msg, status, 0, 0, {}};
    }
    void* out = nullptr;
    const int64_t msg = call(nullptr, &out);
    return Handed(msg, status, ni, out, lines);
}

struct Family {
    const char* name;
    Answer (*run)();
};

const Family kFamilies[] = {
    {"DeskewCropCont", StripCrop},
    {"DeskewCrop", PageExport<DeskewCrop>},
    {"JpegCrop", JpegCropPage<false>},
    {"JpegCropCont", JpegCropPage<true>},
    {"Merge2Side", Merge},
    {"SwitchBackground", PageExport<SwitchBackground>},
};
constexpr int kFamilyCount = int(sizeof kFamilies / sizeof kFamilies[0]);

// Jobs each thread runs against the other's. One is enough: their calls interleave, and
// ThreadSanitizer finds two accesses that no hold orders whether or not they met in time.
constexpr int kRounds = 1;

TEST(CropFamilyThreads, EveryPairOfFamiliesGivesTheOneThreadAnswers)
{
    InitializeLib(nullptr);
    std::vector<Answer> alone;
    for (const Family& f : kFamilies) {
        alone.push_back(f.run());
        ASSERT_EQ(alone.back().msg, SS_SUCCESS) << f.name << " alone: " << alone.back().status;
        ASSERT_FALSE(alone.back().bytes.empty()) << f.name << " alone hands out no image";
    }
    for (int i = 0; i < kFamilyCount; ++i)
        for (int j = i; j < kFamilyCount; ++j) {
            SCOPED_TRACE(std::string(kFamilies[i].name) + " with " + kFamilies[j].name);
            std::atomic<int> ready{0};
            int others[2] = {0, 0};
            const auto caller = [&](int family, int* other) {
                // Both threads start together, so that the first jobs already meet.
                ++ready;
                while (ready.load() < 2) std::this_thread::yield();
                for (int round = 0; round < kRounds; ++round)
                    if (!(kFamilies[family].run() == alone[size_t(family)])) ++*other;
            };
            std::thread a(caller, i, &others[0]), b(caller, j, &others[1]);
            a.join();
            b.join();
            EXPECT_EQ(others[0], 0) << kFamilies[i].name << " jobs with another answer than alone";
            EXPECT_EQ(others[1], 0) << kFamilies[j].name << " jobs with another answer than alone";
        }
    TerminateLib();
}

}  // namespace
