// The JPEG crop jobs in the stream-life table: a skewed sheet on a dark backing, A4 at
// 100 dpi, handed over in two strips (raster, or JFIF made by the library's encoder)
// and closed by a call that asks for the cropped, deskewed page; or its strips through
// both crop exports, the last one brought by the asking call.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/doc_info.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

constexpr uint32_t kWidth = 827, kLines = 1169, kTopLines = 640;
constexpr uint16_t kDpi = 100;
constexpr int64_t kCroppedByContentRange = -1035;

// An A4 sheet turned by 1.5 degrees on a dark backing, with lines of print.
std::vector<uint8_t> TurnedSheet()
{
    std::vector<uint8_t> page(size_t(kWidth) * kLines, 28);
    const double a = 1.5 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
    const double cx = kWidth / 2.0, cy = kLines / 2.0, hw = 3.8 * kDpi, hh = 5.2 * kDpi;
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const double dx = x - cx, dy = y - cy, u = dx * c + dy * s, v = -dx * s + dy * c;
            if (std::fabs(u) > hw || std::fabs(v) > hh) continue;
            const int row = int(v + hh), column = int(u + hw);
            const bool print = std::fabs(u) < hw - 60 && std::fabs(v) < hh - 70 && row % 8 < 3 &&
                               (column / 7) % 9 < 4 + (row / 8) % 5;
            page[size_t(y) * kWidth + x] = print ? 40 : 228;
        }
    return page;
}

// The page's two strips: raster lines, or each a JFIF stream of them.
struct Strip {
    std::vector<uint8_t> bytes;
    uint32_t lines;
};

std::vector<Strip> Strips(bool jfif)
{
    const std::vector<uint8_t> page = TurnedSheet();
    std::vector<Strip> strips;
    for (uint32_t top : {0u, kTopLines}) {
        const uint32_t lines = top == 0 ? kTopLines : kLines - kTopLines;
        const uint8_t* from = page.data() + size_t(top) * kWidth;
        Strip strip{{from, from + size_t(lines) * kWidth}, lines};
        if (jfif) {
            NIDATA ni{};
            ni.InImage.ScanMode = kModeGray;
            ni.InImage.BitsPerPixel = 8;
            ni.InImage.SamplePerPixel = 1;
            ni.InImage.Pixel = kWidth;
            ni.InImage.Line = lines;
            ni.InImage.BytesPerLine = kWidth;
            ni.InImage.XRes = ni.InImage.YRes = kDpi;
            ni.OutImage.Gray.Compression = 2;
            ni.OutImage.Gray.JPEGQuality = 0x0A;
            void* stream = nullptr;
            uint64_t size = 0;
            int64_t status = 0;
            if (JpegEncoder(from, &stream, &ni, &size, &status) == 0) {
                const auto* s = static_cast<const uint8_t*>(stream);
                strip.bytes.assign(s, s + size);
            }
            FreeMemory(stream);
        }
        strips.push_back(std::move(strip));
    }
    return strips;
}

constexpr int kStrips = 2;

// The strips, made when a job first starts (in a library already open).
class PageStrips {
public:
    explicit PageStrips(bool jfif) : jfif_(jfif) {}
    bool Jfif() const { return jfif_; }
    const std::vector<Strip>& Get()
    {
        if (strips_.empty()) strips_ = Strips(jfif_);
        return strips_;
    }

private:
    bool jfif_;
    std::vector<Strip> strips_;
};

enum class Export { kCrop, kCropEx, kCropCont, kCropContEx };

// How a page's calls go: every strip through one export and then a call that asks for
// the page, or the strips through `strips` and the last one with the asking call
// through `close`.
struct CallOrder {
    Export strips, close;
    bool lastStripAsks;
};

int CallsOf(const CallOrder& order) { return order.lastStripAsks ? kStrips : kStrips + 1; }

// One page through the exports of its order: the strips, then the closing call.
class CropRun : public StreamRun {
public:
    CropRun(const CallOrder& order, const std::shared_ptr<PageStrips>& strips)
        : order_(order), strips_(strips->Get()), jfif_(strips->Jfif())
    {
        const bool jfif = jfif_;
        NIInImage& in = ni_.InImage;
        in.ScanType = 1;
        in.CurPages = 1;
        in.ScanMode = uint8_t(kModeGray | (jfif ? kModeJpegFlag : 0));
        in.BitsPerPixel = 8;
        in.SamplePerPixel = 1;
        in.Pixel = kWidth;
        in.BytesPerLine = kWidth;
        in.XRes = in.YRes = kDpi;
        in.BackgroundColor = 255;
        ni_.OutImage.OutMode = kModeGray;
        ni_.OutImage.AutoCrop = 1;
        ni_.OutImage.Rotate = 1;
    }

    StreamCall Call(int i) override
    {
        const bool closing = i + 1 == CallsOf(order_);
        const Strip* strip = i < kStrips ? &strips_[size_t(i)] : nullptr;
        if (strip) ni_.InImage.Line = strip->lines;
        void* out = nullptr;
        uint64_t jfifSize = 0;
        int64_t status = 0, lines = 0;
        const int64_t msg =
            Run(closing ? order_.close : order_.strips, strip, closing ? &out : nullptr, &jfifSize, &status, &lines);
        StreamCall call{msg, status, 0, 0, {}};
        if (closing && msg == 0) {
            call.width = ni_.OutImage.ImageWidth;
            call.height = lines;
            call.bytes = CopiedOut(out, size_t(call.width) * size_t(lines));
        }
        FreeMemory(out);
        return call;
    }

    void Drop() override
    {
        uint64_t size = 0;
        int64_t status = 0, lines = 0;
        Run(order_.close, nullptr, nullptr, &size, &status, &lines);
    }

private:
    int64_t Run(Export e, const Strip* strip, void** pDes, uint64_t* jfifSize, int64_t* status, int64_t* lines)
    {
        const void* src = strip ? strip->bytes.data() : nullptr;
        const uint64_t srcSize = strip && jfif_ ? strip->bytes.size() : 0;
        DocInfo info{};
        switch (e) {
        case Export::kCrop: return JpegCrop(src, pDes, &ni_, jfifSize, status, srcSize, lines);
        case Export::kCropEx: return JpegCropEx(src, pDes, &ni_, &info, jfifSize, status, srcSize, lines);
        case Export::kCropCont:
            return JpegCropCont(src, pDes, &ni_, jfifSize, status, srcSize, nullptr, 0, 0, lines);
        case Export::kCropContEx:
            return JpegCropContEx(src, pDes, &ni_, &info, jfifSize, status, srcSize, nullptr, 0, 0, lines);
        }
        return 0;
    }

    CallOrder order_;
    const std::vector<Strip>& strips_;
    bool jfif_;
    NIDATA ni_{};
};

// A page whose strips go through both exports: its closing answer is the page the
// same calls through one export give, made once in the library the table first opens
// for the job.
class MixedRun : public StreamRun {
public:
    MixedRun(const CallOrder& order, const std::shared_ptr<PageStrips>& strips,
             const std::shared_ptr<std::vector<StreamCall>>& onePage)
        : run_(order, strips), onePage_(onePage)
    {
        if (!onePage_->empty()) return;
        const StreamRowWork work;
        CropRun alone({order.close, order.close, true}, strips);
        for (int i = 0; i < kStrips; ++i) onePage_->push_back(alone.Call(i));
    }
    StreamCall Call(int i) override
    {
        StreamCall call = run_.Call(i);
        const StreamCall& same = (*onePage_)[size_t(i)];
        if (call.msg == same.msg && call.status == same.status) {
            EXPECT_EQ(call, same) << "call " << i << " of a page through both exports";
        }
        return call;
    }
    void Drop() override { run_.Drop(); }

private:
    CropRun run_;
    std::shared_ptr<std::vector<StreamCall>> onePage_;
};

StreamJob CropJob(const char* name, const CallOrder& order, bool jfif)
{
    auto strips = std::make_shared<PageStrips>(jfif);
    StreamJob job;
    job.name = name;
    job.calls = CallsOf(order);
    if (order.strips == order.close) {
        job.start = [order, strips] { return std::make_unique<CropRun>(order, strips); };
    } else {
        auto onePage = std::make_shared<std::vector<StreamCall>>();
        job.start = [order, strips, onePage] { return std::make_unique<MixedRun>(order, strips, onePage); };
    }
    job.slots = 8;
    job.failedIndexesPerCall = 12;
    // The crop and deskew engine short of memory: the page cut by content range instead.
    job.degraded = [](const StreamCall& c) { return c.msg == 0 && c.status == kCroppedByContentRange; };
    return job;
}

const StreamLifeRegistration rows([] {
    return std::vector<StreamJob>{
        CropJob("JpegCrop_RasterStrips", {Export::kCrop, Export::kCrop, false}, false),
        CropJob("JpegCropEx_RasterStrips", {Export::kCropEx, Export::kCropEx, false}, false),
        CropJob("JpegCropCont_RasterStrips", {Export::kCropCont, Export::kCropCont, false}, false),
        CropJob("JpegCropContEx_RasterStrips", {Export::kCropContEx, Export::kCropContEx, false}, false),
        CropJob("JpegCropEx_JfifStrips", {Export::kCropEx, Export::kCropEx, false}, true),
        // A page's strips through one crop export, its last strip with the other's asking call.
        CropJob("JpegCrop_RasterStripsClosedByJpegCropCont", {Export::kCrop, Export::kCropCont, true}, false),
        CropJob("JpegCropCont_RasterStripsClosedByJpegCrop", {Export::kCropCont, Export::kCrop, true}, false),
    };
});

// Each crop export's intruder is its one-export page of raster strips, as it is without
// the pages through both exports, which are shorter.
StreamIntruder OneExportPage(const char* name, const char* family, Export e)
{
    auto strips = std::make_shared<PageStrips>(false);
    return {name, family, [e, strips] {
                CropRun run({e, e, false}, strips);
                std::vector<StreamCall> calls;
                for (int i = 0; i <= kStrips; ++i) calls.push_back(run.Call(i));
                return calls;
            }};
}

const StreamIntruderRegistration intruders([] {
    return std::vector<StreamIntruder>{OneExportPage("JpegCrop_RasterStrips", "JpegCrop", Export::kCrop),
                                       OneExportPage("JpegCropCont_RasterStrips", "JpegCropCont", Export::kCropCont)};
});

}  // namespace
