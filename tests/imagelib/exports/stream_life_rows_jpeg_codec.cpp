// The JPEG codec's jobs in the stream-life table: a colour A4 page at 100 dpi (a sheet
// with lines of print and a red stamp), made a JFIF stream by the library's encoder and
// decoded strip by strip; and JpegEncoder of whole pages, whose job lasts one call and
// must not be kept from encoding by pages left in the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

// 827 pixels need the encoder's edge padding (not a multiple of 16); so do 1169 lines.
constexpr uint32_t kWidth = 827, kLines = 1169, kStripLines = 256;
constexpr uint16_t kDpi = 100;
constexpr int kStrips = int((kLines + kStripLines - 1) / kStripLines);
constexpr int kDecodeSlots = 64;

std::vector<uint8_t> ColourSheet()
{
    std::vector<uint8_t> page(size_t(kWidth) * kLines * 3);
    for (uint32_t y = 0; y < kLines; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            uint8_t* p = &page[(size_t(y) * kWidth + x) * 3];
            const bool sheet = x > 40 && x < kWidth - 40 && y > 50 && y < kLines - 50;
            const bool print = sheet && y % 12 < 4 && (x / 6) % 9 < 4 + (y / 12) % 5;
            const int dx = int(x) - 600, dy = int(y) - 200;
            const bool stamp = dx * dx + dy * dy < 60 * 60 && dx * dx + dy * dy > 50 * 50;
            const uint8_t v = !sheet ? 30 : print ? 35 : 235;
            p[0] = stamp ? 200 : v;
            p[1] = stamp ? 30 : v;
            p[2] = stamp ? 40 : uint8_t(v - (sheet ? 10 : 0));
        }
    return page;
}

NIDATA ColourRecord()
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanMode = kModeRGB;
    in.BitsPerPixel = 24;
    in.SamplePerPixel = 3;
    in.Pixel = kWidth;
    in.Line = kLines;
    in.BytesPerLine = kWidth * 3;
    in.XRes = in.YRes = kDpi;
    in.CurPages = 1;
    ni.OutImage.OutMode = kModeRGB;
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 0x0A;
    return ni;
}

// The page and its stream, made when a job first starts (in a library already open).
struct Page {
    std::vector<uint8_t> raster, stream;
    Page& Made()
    {
        if (!raster.empty()) return *this;
        raster = ColourSheet();
        NIDATA ni = ColourRecord();
        void* out = nullptr;
        uint64_t size = 0;
        int64_t status = 0;
        if (JpegEncoder(raster.data(), &out, &ni, &size, &status) == 0) {
            const auto* s = static_cast<const uint8_t*>(out);
            stream.assign(s, s + size);
        }
        FreeMemory(out);
        return *this;
    }
};

StreamCall Answered(int64_t msg, int64_t status, const NIDATA& ni, uint32_t lines, void* out, uint64_t bytes)
{
    StreamCall call{msg, status, 0, 0, {}};
    if (msg == SS_SUCCESS) {
        call.width = ni.InImage.Pixel;
        call.height = lines;
        call.bytes = CopiedOut(out, size_t(bytes));
    }
    FreeMemory(out);
    return call;
}

// One page decoded in strips of 256 lines through one record.
class DecodeRun : public StreamRun {
public:
    explicit DecodeRun(Page& page) : page_(page) {}

    StreamCall Call(int i) override
    {
        const uint32_t top = uint32_t(i) * kStripLines;
        ni_.OutImage.OutMode = kModeRGB;
        ni_.OutImage.Jpeg.JPEGDecodePosY = uint16_t(top);
        ni_.OutImage.Jpeg.JPEGDecodeLines = uint16_t(kStripLines);
        void* out = nullptr;
        uint64_t size = page_.stream.size();
        int64_t status = 0;
        const int64_t msg = JpegDecoder(page_.stream.data(), &out, &ni_, &size, &status);
        const uint32_t lines = std::min(kStripLines, kLines - top);
        return Answered(msg, status, ni_, lines, out, uint64_t(lines) * kWidth * 3);
    }

    void Drop() override
    {
        int64_t status = 0;
        JpegDecoder(nullptr, nullptr, &ni_, nullptr, &status);
    }

private:
    const Page& page_;
    NIDATA ni_{};
};

// Whole pages through JpegEncoder, each call a page of its own.
class EncodeRun : public StreamRun {
public:
    explicit EncodeRun(Page& page) : page_(page) {}

    StreamCall Call(int) override
    {
        NIDATA ni = ColourRecord();
        void* out = nullptr;
        uint64_t size = 0;
        int64_t status = 0;
        const int64_t msg = JpegEncoder(page_.raster.data(), &out, &ni, &size, &status);
        return Answered(msg, status, ni, kLines, out, size);
    }

private:
    const Page& page_;
};

std::shared_ptr<Page> SharedPage()
{
    static const auto page = std::make_shared<Page>();
    return page;
}

const StreamLifeRegistration rows([] {
    StreamJob decode;
    decode.name = "JpegDecoder_Strips";
    decode.calls = kStrips;
    decode.start = [page = SharedPage()] { return std::make_unique<DecodeRun>(page->Made()); };
    decode.slots = kDecodeSlots;
    decode.failedIndexesPerCall = 400;

    StreamJob encode;
    encode.name = "JpegEncoder_WholePages";
    encode.calls = 2;
    encode.start = [page = SharedPage()] { return std::make_unique<EncodeRun>(page->Made()); };
    encode.begins = [](int) { return true; };
    encode.afterReset = AfterReset::kAsFreshFromNext;
    encode.failedIndexesPerCall = 12;
    return std::vector<StreamJob>{decode, encode};
});

// Every decoder slot held by a page left after its first strip: a whole page still
// encodes as in a fresh library, and every left page then goes on as it would have.
TEST(JpegEncoderBesideLeftDecodes, EncodesAndLeavesEveryDecodeJob)
{
    OpenFreshLibrary();
    Page& page = SharedPage()->Made();
    const StreamCall fresh = EncodeRun(page).Call(0);
    ASSERT_EQ(fresh.msg, SS_SUCCESS);
    const std::vector<StreamCall> whole = [&] {
        DecodeRun run(page);
        std::vector<StreamCall> calls;
        for (int i = 0; i < kStrips; ++i) calls.push_back(run.Call(i));
        return calls;
    }();
    std::vector<std::unique_ptr<DecodeRun>> left;
    for (int s = 0; s < kDecodeSlots; ++s) {
        left.push_back(std::make_unique<DecodeRun>(page));
        ASSERT_EQ(left.back()->Call(0), whole[0]) << s;
    }
    EXPECT_EQ(EncodeRun(page).Call(0), fresh);
    for (size_t s = 0; s < left.size(); ++s)
        for (int i = 1; i < kStrips; ++i) EXPECT_EQ(left[s]->Call(i), whole[size_t(i)]) << s << ", strip " << i;
    OpenFreshLibrary();
}

}  // namespace
