// The JPEG streams at the moments the plain rows do not reach: JFIF strips joined in
// several calls with the output handed out strip by strip (the last strip brought with
// the first output call), pages of a continuous crop that take request lines, decoder
// strips asked in every order, records kept while the job ids go round, and a damaged
// strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/stream_life_sheets.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

constexpr uint16_t kDpi = 100;

// A sheet of print lines, gray (1 byte a pixel) or colour (3, with a red stamp).
std::vector<uint8_t> Sheet(uint32_t width, uint32_t lines, int bytes)
{
    std::vector<uint8_t> page(size_t(width) * lines * size_t(bytes));
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool print = x > 12 && x + 12 < width && y % 10 < 3 && (x / 5 + y / 10) % 7 < 4;
            const int dx = int(x) - int(width) / 2, dy = int(y % 200) - 100;
            const bool stamp = bytes == 3 && dx * dx + dy * dy < 40 * 40 && dx * dx + dy * dy > 30 * 30;
            uint8_t* p = &page[(size_t(y) * width + x) * size_t(bytes)];
            for (int c = 0; c < bytes; ++c) p[c] = stamp ? uint8_t(c == 0 ? 210 : 40) : print ? 30 : uint8_t(230 - 8 * c);
        }
    return page;
}

NIDATA RasterRecord(uint32_t width, uint32_t lines, int bytes)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanMode = bytes == 1 ? kModeGray : kModeRGB;
    in.BitsPerPixel = uint8_t(8 * bytes);
    in.SamplePerPixel = uint8_t(bytes);
    in.Pixel = width;
    in.Line = lines;
    in.BytesPerLine = width * uint32_t(bytes);
    in.XRes = in.YRes = kDpi;
    in.CurPages = 1;
    ni.OutImage.OutMode = in.ScanMode;
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = 0x0A;
    return ni;
}

// `lines` rows of `raster` (width pixels of `bytes`) from row `top`, as a JFIF stream.
std::vector<uint8_t> Jfif(const std::vector<uint8_t>& raster, uint32_t width, int bytes, uint32_t top, uint32_t lines)
{
    NIDATA ni = RasterRecord(width, lines, bytes);
    void* out = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    std::vector<uint8_t> stream;
    if (JpegEncoder(raster.data() + size_t(top) * width * size_t(bytes), &out, &ni, &size, &status) == 0) {
        const auto* s = static_cast<const uint8_t*>(out);
        stream.assign(s, s + size);
    }
    FreeMemory(out);
    return stream;
}

bool IsRefusedAsNotContinuing(int64_t msg, int64_t status)
{
    return msg == SS_ILLEGALDATA && status == ERR_STREAMENDED;
}

// The caller's release of a JPEG crop page's job: neither pSrc nor pDes.
void ReleaseCropJob(NIDATA& ni)
{
    uint64_t size = 0;
    int64_t status = 0, lines = 0;
    JpegCropEx(nullptr, nullptr, &ni, nullptr, &size, &status, 0, &lines);
}

// ---- JFIF strips joined call by call, the output handed out strip by strip ----

// Strips of unequal heights: the first three fill one block, the last two another, so the
// output comes in two parts, the first asked by the call that brings the last strip.
const uint32_t kStripLines[] = {64, 64, 32, 160, 40};
constexpr int kJfifStrips = 5;
constexpr uint32_t kStripWidth = 256;

struct JfifPage {
    int bytes;
    std::vector<std::vector<uint8_t>> strips;
    JfifPage& Made()
    {
        if (!strips.empty()) return *this;
        uint32_t lines = 0;
        for (uint32_t l : kStripLines) lines += l;
        const std::vector<uint8_t> raster = Sheet(kStripWidth, lines, bytes);
        uint32_t top = 0;
        for (uint32_t l : kStripLines) strips.push_back(Jfif(raster, kStripWidth, bytes, top, l)), top += l;
        return *this;
    }
};

class JfifStripRun : public StreamRun {
public:
    JfifStripRun(bool cont, const JfifPage& page) : cont_(cont), page_(page)
    {
        ni_ = RasterRecord(kStripWidth, kStripLines[0], page.bytes);
        ni_.InImage.ScanType = 1;
        ni_.InImage.ScanMode = uint8_t(ni_.InImage.ScanMode | kModeJpegFlag);
        // Raster out, neither cropped nor deskewed: each block is handed out as it came.
        ni_.OutImage.Gray.Compression = ni_.OutImage.Color.Compression = 0;
    }

    StreamCall Call(int i) override
    {
        const std::vector<uint8_t>* strip = i < kJfifStrips ? &page_.strips[size_t(i)] : nullptr;
        const bool output = i >= kJfifStrips - 1;
        void* out = nullptr;
        uint64_t jfifSize = 0;
        int64_t status = 0, lines = 0;
        const void* src = strip ? strip->data() : nullptr;
        const uint64_t srcSize = strip ? strip->size() : 0;
        void** pDes = output ? &out : nullptr;
        const int64_t msg = cont_ ? JpegCropContEx(src, pDes, &ni_, nullptr, &jfifSize, &status, srcSize, nullptr, 0, 0,
                                                   &lines)
                                  : JpegCropEx(src, pDes, &ni_, nullptr, &jfifSize, &status, srcSize, &lines);
        StreamCall call{msg, status, 0, lines, {}};
        if (msg == 0 && out) {
            call.width = ni_.OutImage.ImageWidth;
            call.bytes = CopiedOut(out, size_t(call.width) * size_t(lines) * size_t(page_.bytes));
        }
        FreeMemory(out);
        return call;
    }

    void Drop() override { ReleaseCropJob(ni_); }

private:
    bool cont_;
    const JfifPage& page_;
    NIDATA ni_{};
};

StreamJob JfifStripJob(const char* name, bool cont, int bytes)
{
    auto page = std::make_shared<JfifPage>(JfifPage{bytes, {}});
    StreamJob job;
    job.name = name;
    job.calls = kJfifStrips + 1;
    job.start = [cont, page] { return std::make_unique<JfifStripRun>(cont, page->Made()); };
    job.slots = 8;
    // Every allocation of every call, so that each failing one, and each throwing one
    // (a list of the library's own), lands once.
    job.failedIndexesPerCall = 1000;
    return job;
}

// ---- pages of a continuous crop, each in one call, with the feed's next lines ----

constexpr int64_t kRequestLines = 200;
constexpr int kRequestPages = 3;

// Page i is the upper part of a side, its sheet running past the page's bottom, so the
// strip-wise engine takes lines of the request (the side's lines below it), which the
// side's next page then skips.
class RequestLinesRun : public StreamRun {
public:
    StreamCall Call(int i) override
    {
        const std::vector<StreamSide>& sides = StreamSides();
        const StreamSide& side = sides[size_t(i) % sides.size()];
        const uint32_t lines = side.height - uint32_t(kRequestLines);
        NIDATA ni = StreamSideRecord(side, 1, 1, uint16_t(i + 1));
        ni.InImage.Line = lines;
        void* out = nullptr;
        uint64_t jfifSize = 0;
        int64_t status = 0, height = 0;
        const int64_t msg = JpegCropCont(side.pixels.data(), &out, &ni, &jfifSize, &status, 0,
                                         side.pixels.data() + size_t(lines) * side.width, 0, kRequestLines, &height);
        StreamCall call{msg, status, ni.OutImage.ImageWidth, ni.OutImage.ImageHeight, {}};
        if (msg == 0) call.bytes = CopiedOut(out, size_t(call.width) * size_t(call.height));
        FreeMemory(out);
        return call;
    }
};

const StreamLifeRegistration rows([] {
    StreamJob request = SheetJob("JpegCropCont_PagesWithRequestLines", kRequestPages,
                                 [] { return std::make_unique<RequestLinesRun>(); });
    request.begins = [](int) { return true; };
    request.afterReset = AfterReset::kAsFreshFromNext;
    request.slots = 0;
    // The crop and deskew engine short of memory: the page cut by content range instead.
    request.degraded = [](const StreamCall& c) { return c.msg == 0 && c.status == ERR_CROPBYCONTENTRANGE; };
    return std::vector<StreamJob>{
        JfifStripJob("JpegCropEx_GrayJfifStripsOutInStrips", false, 1),
        JfifStripJob("JpegCropContEx_ColourJfifStripsOutInStrips", true, 3),
        request,
    };
});

// ---- a page of several strips closed with the feed's next lines as a JFIF request ----

// A side of the feed whose sheet runs past the page's bottom into the feed's next strip,
// so that the strip-wise engine takes lines of the request: `lines` rows from `top`, in
// gray or with the gray in each of three channels.
const StreamSide& FeedSide() { return StreamSides()[0]; }

std::vector<uint8_t> FeedSheet(uint32_t top, uint32_t lines, int bytes)
{
    const StreamSide& side = FeedSide();
    std::vector<uint8_t> rows(size_t(side.width) * lines * size_t(bytes));
    for (size_t i = 0; i < size_t(side.width) * lines; ++i)
        for (int c = 0; c < bytes; ++c) rows[i * size_t(bytes) + size_t(c)] = side.pixels[size_t(top) * side.width + i];
    return rows;
}

constexpr uint32_t kFeedRequestLines = 24;
// The page's strips: two of these heights, then the rest of the side but the request and
// 176 lines more.
const uint32_t kFeedStrips[] = {109, 261};
uint32_t FeedPageLines() { return FeedSide().height - kFeedRequestLines - 176; }

struct RequestCase {
    int bytes;
    uint8_t scanType;
    bool rasterMiddle;  // the middle strip handed as raster lines, the others as JFIF
    std::string Name() const
    {
        return std::string(bytes == 1 ? "gray" : "colour") + ", ScanType " + std::to_string(scanType) +
               (rasterMiddle ? ", JFIF and raster strips" : ", JFIF strips");
    }
};

// The request's lines, as a JFIF stream followed by `tail` bytes of `fill` (a read past
// the stream meets them), and as the raster they decode to.
struct FeedRequest {
    std::vector<uint8_t> jfif, raster;
    size_t streamBytes = 0;
    FeedRequest(int bytes, uint32_t top, uint8_t fill)
    {
        const std::vector<uint8_t> lines = FeedSheet(top, kFeedRequestLines, bytes);
        jfif = Jfif(lines, FeedSide().width, bytes, 0, kFeedRequestLines);
        streamBytes = jfif.size();
        jfif.resize(streamBytes + lines.size(), fill);
        NIDATA ni{};
        ni.OutImage.OutMode = bytes == 1 ? kModeGray : kModeRGB;
        void* out = nullptr;
        uint64_t size = streamBytes;
        int64_t status = 0;
        if (JpegDecoder(jfif.data(), &out, &ni, &size, &status) == 0) {
            const auto* l = static_cast<const uint8_t*>(out);
            raster.assign(l, l + lines.size());
        }
        FreeMemory(out);
    }
};

// The page's strips for JpegCropContEx: JFIF, or the middle one raster lines.
struct FeedStrips {
    std::vector<std::vector<uint8_t>> strips;
    std::vector<uint32_t> heights;
    FeedStrips(const RequestCase& rc)
    {
        const uint32_t width = FeedSide().width, lines = FeedPageLines();
        const std::vector<uint8_t> page = FeedSheet(0, lines, rc.bytes);
        const size_t row = size_t(width) * size_t(rc.bytes);
        for (uint32_t s = 0, top = 0; s < 3; ++s) {
            const uint32_t height = s < 2 ? kFeedStrips[s] : lines - top;
            const bool jfif = !(rc.rasterMiddle && s == 1);
            strips.push_back(jfif ? Jfif(page, width, rc.bytes, top, height)
                                  : std::vector<uint8_t>(page.begin() + long(top * row),
                                                         page.begin() + long((top + height) * row)));
            heights.push_back(height);
            top += height;
        }
    }
};

// The page through JpegCropContEx, strip by strip: the last strip's call asks for the page
// with a JFIF request or, with `asRaster`, a fourth call after all strips gives the
// request as its decoded raster.
class FeedRequestRun : public StreamRun {
public:
    FeedRequestRun(const RequestCase& rc, const FeedStrips& strips, const FeedRequest& request, bool asRaster)
        : rc_(rc), strips_(strips), request_(&request), asRaster_(asRaster)
    {
    }
    static int Calls(bool asRaster) { return asRaster ? 4 : 3; }

    StreamCall Call(int i) override
    {
        const bool jfif = !(rc_.rasterMiddle && i == 1) && i < 3;
        const bool closing = i == Calls(asRaster_) - 1;
        const std::vector<uint8_t>* strip = i < 3 ? &strips_.strips[size_t(i)] : nullptr;
        const NIDATA r = RasterRecord(FeedSide().width, strip ? strips_.heights[size_t(i)] : FeedPageLines(), rc_.bytes);
        ni_.InImage = r.InImage;
        ni_.InImage.ScanType = rc_.scanType;
        ni_.InImage.BackgroundColor = 255;
        if (jfif) ni_.InImage.ScanMode = uint8_t(ni_.InImage.ScanMode | kModeJpegFlag);
        ni_.OutImage.OutMode = r.OutImage.OutMode;
        ni_.OutImage.AutoCrop = 1;
        ni_.OutImage.Rotate = 1;
        void* out = nullptr;
        uint64_t jfifSize = 0;
        int64_t status = 0, lines = 0;
        const uint8_t* rq = !closing              ? nullptr
                            : asRaster_             ? request_->raster.data()
                            : request_->streamBytes ? request_->jfif.data()
                                                    : nullptr;  // no request
        const int64_t msg = JpegCropContEx(strip ? strip->data() : nullptr, closing ? &out : nullptr, &ni_, nullptr,
                                           &jfifSize, &status, strip && jfif ? strip->size() : 0, rq,
                                           rq && !asRaster_ ? request_->streamBytes : 0, rq ? kFeedRequestLines : 0,
                                           &lines);
        StreamCall call{msg, status, ni_.OutImage.ImageWidth, lines, {}};
        if (msg == 0 && out) call.bytes = CopiedOut(out, size_t(call.width) * size_t(lines) * size_t(rc_.bytes));
        FreeMemory(out);
        return call;
    }

    void Drop() override { ReleaseCropJob(ni_); }

private:
    RequestCase rc_;
    const FeedStrips& strips_;
    const FeedRequest* request_;
    bool asRaster_;
    NIDATA ni_{};
};

// The answer of the call that asks for the page (or of the first that fails).
StreamCall CropWithRequest(const RequestCase& rc, const FeedRequest& request, bool asRaster)
{
    const FeedStrips strips(rc);
    FeedRequestRun run(rc, strips, request, asRaster);
    StreamCall answer;
    for (int i = 0; i < FeedRequestRun::Calls(asRaster); ++i)
        if ((answer = run.Call(i)).msg != 0) break;
    run.Drop();
    return answer;
}

// A JFIF request whose lines are not the page's (another width or depth) is no
// continuation of its feed: none of its lines are offered, and the page comes as without
// a request.
TEST(JpegCropContJfifRequest, OfAnotherShapeOffersNoLines)
{
    const uint32_t width = FeedSide().width, pageLines = FeedPageLines();
    for (int bytes : {1, 3}) {
        const RequestCase rc{bytes, 1, false};
        FeedRequest none(bytes, pageLines, 0);
        none.streamBytes = 0;
        OpenFreshLibrary();
        const StreamCall expected = CropWithRequest(rc, none, false);
        ASSERT_EQ(expected.msg, 0) << rc.Name();
        for (const auto& [w, b] : {std::pair{width + 16, bytes}, std::pair{width - 16, bytes}, std::pair{width, 4 - bytes}}) {
            FeedRequest other(bytes, pageLines, 0);
            other.jfif = Jfif(Sheet(w, kFeedRequestLines, b), w, b, 0, kFeedRequestLines);
            other.streamBytes = other.jfif.size();
            OpenFreshLibrary();
            EXPECT_EQ(CropWithRequest(rc, other, false), expected)
                << rc.Name() << ", a request " << w << " wide of " << b << " bytes a pixel";
        }
    }
    OpenFreshLibrary();
}

// The gray page of JFIF strips with its JFIF request, as a job of the table.
StreamJob FeedRequestJob()
{
    struct Made {
        const RequestCase rc{1, 1, false};
        std::unique_ptr<FeedStrips> strips;
        std::unique_ptr<FeedRequest> request;
    };
    auto made = std::make_shared<Made>();
    StreamJob job;
    job.name = "JpegCropContEx_JfifStripsWithJfifRequest";
    job.calls = FeedRequestRun::Calls(false);
    job.start = [made] {
        if (!made->strips) {
            made->strips = std::make_unique<FeedStrips>(made->rc);
            made->request = std::make_unique<FeedRequest>(made->rc.bytes, FeedPageLines(), 0);
        }
        return std::make_unique<FeedRequestRun>(made->rc, *made->strips, *made->request, false);
    };
    job.slots = 8;
    job.failedIndexesPerCall = 12;
    // The crop and deskew engine short of memory: the page cut by content range instead.
    job.degraded = [](const StreamCall& c) { return c.msg == 0 && c.status == ERR_CROPBYCONTENTRANGE; };
    return job;
}

const StreamLifeRegistration requestRows([] { return std::vector<StreamJob>{FeedRequestJob()}; });

// A JFIF request is decoded as JFIF whatever the page's strips were (a page of several
// strips is cropped as one raster): the page comes as with the request's lines given as
// raster, and no byte past the request's stream changes it.
TEST(JpegCropContJfifRequest, IsReadAsJfifWhateverThePageStripsWere)
{
    const uint32_t pageLines = FeedPageLines();
    for (int bytes : {1, 3})
        for (uint8_t scanType : {uint8_t(1), uint8_t(2)})
            for (bool rasterMiddle : {false, true}) {
                const RequestCase rc{bytes, scanType, rasterMiddle};
                OpenFreshLibrary();
                const StreamCall raster = CropWithRequest(rc, FeedRequest(bytes, pageLines, 0), true);
                ASSERT_EQ(raster.msg, 0) << rc.Name() << ", raster request: " << raster;
                for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF)}) {
                    OpenFreshLibrary();
                    EXPECT_EQ(CropWithRequest(rc, FeedRequest(bytes, pageLines, fill), false), raster)
                        << rc.Name() << ", the stream followed by bytes of " << int(fill);
                }
            }
    OpenFreshLibrary();
}

// ---- decoder strips in every order a caller may ask them ----

constexpr uint32_t kDecodeWidth = 200, kDecodeLines = 800, kDecodeStrip = 128;

struct DecodePage {
    std::vector<uint8_t> stream, lines;  // the page's stream and its lines decoded whole
    static const DecodePage& Get()
    {
        static const DecodePage page = [] {
            DecodePage p;
            p.stream = Jfif(Sheet(kDecodeWidth, kDecodeLines, 3), kDecodeWidth, 3, 0, kDecodeLines);
            NIDATA ni{};
            ni.OutImage.OutMode = kModeRGB;
            void* out = nullptr;
            uint64_t size = p.stream.size();
            int64_t status = 0;
            if (JpegDecoder(p.stream.data(), &out, &ni, &size, &status) == 0) {
                const auto* l = static_cast<const uint8_t*>(out);
                p.lines.assign(l, l + size_t(kDecodeWidth) * kDecodeLines * 3);
            }
            FreeMemory(out);
            return p;
        }();
        return page;
    }
};

struct Strip {
    int64_t msg = 0, status = 0;
    std::vector<uint8_t> bytes;
};

// One strip of the page (or of another stream) through the record, at posY.
Strip DecodeStrip(NIDATA& ni, uint32_t posY, const std::vector<uint8_t>* stream = nullptr)
{
    if (!stream) stream = &DecodePage::Get().stream;
    ni.OutImage.OutMode = kModeRGB;
    ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(posY);
    ni.OutImage.Jpeg.JPEGDecodeLines = uint16_t(kDecodeStrip);
    void* out = nullptr;
    uint64_t size = stream->size();
    Strip s;
    s.msg = JpegDecoder(stream->data(), &out, &ni, &size, &s.status);
    if (s.msg == 0 && out && posY < kDecodeLines) {
        const size_t lines = std::min(kDecodeStrip, kDecodeLines - posY);
        s.bytes = CopiedOut(out, lines * kDecodeWidth * 3);
    }
    FreeMemory(out);
    return s;
}

// The lines of the page from posY, as a strip there holds them.
std::vector<uint8_t> PageLinesAt(uint32_t posY)
{
    const std::vector<uint8_t>& all = DecodePage::Get().lines;
    const size_t row = size_t(kDecodeWidth) * 3, lines = std::min(kDecodeStrip, kDecodeLines - posY);
    return {all.begin() + long(posY * row), all.begin() + long((posY + lines) * row)};
}

// Every order: a strip asked again, skipped to, gone back to, at the page's end and past
// it. Each answer is the lines at the PosY asked or a refusal that leaves the job as it
// was (the right strip then follows), and a PosY past the page is refused.
TEST(JpegDecoderStripOrder, AnswersTheLinesAskedOrRefuses)
{
    struct Order {
        const char* name;
        std::vector<uint32_t> posY;
    };
    const Order orders[] = {
        {"in order", {0, 128, 256, 384, 512, 640, 768}},
        {"asked again", {0, 128, 128, 256}},
        {"first asked again", {0, 0, 128}},
        {"skipped to", {0, 256, 128, 256}},
        {"back", {0, 128, 256, 128, 384}},
        {"at the page's end", {0, 800, 128}},
        {"past the page", {0, 60000, 128}},
        {"past the page at the last strip", {0, 128, 256, 384, 512, 640, 1024, 768}},
    };
    OpenFreshLibrary();
    ASSERT_FALSE(DecodePage::Get().lines.empty());
    for (const Order& order : orders) {
        NIDATA ni{};
        uint32_t next = 0;
        for (uint32_t posY : order.posY) {
            const Strip s = DecodeStrip(ni, posY);
            const std::string where = std::string(order.name) + ", PosY " + std::to_string(posY);
            if (posY >= kDecodeLines) {
                EXPECT_TRUE(s.msg < 0) << where << " answered " << s.msg << " / " << s.status;
                continue;
            }
            if (s.msg == 0) {
                EXPECT_EQ(s.status, 0) << where;
                EXPECT_TRUE(s.bytes == PageLinesAt(posY)) << where << ": other lines";
                next = posY + kDecodeStrip;
            } else {
                EXPECT_TRUE(IsRefusedAsNotContinuing(s.msg, s.status)) << where << " answered " << s.msg << " / "
                                                                       << s.status;
                EXPECT_NE(posY, next) << where << ": the strip that continues the job was refused";
            }
        }
        int64_t status = 0;
        JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    }
    OpenFreshLibrary();
}

// A strip of another stream given through a page's record at the page's next line: the
// job decodes from what it parsed and never reads pSrc again, so another stream (each
// field of its shape differing, or the same shape) would be answered with the page's
// lines. It is refused, the record as it was, and the page's own strip then follows.
void ExpectStripOfStreamRefused(const std::vector<uint8_t>& stream, const std::string& name)
{
    NIDATA ni{};
    ASSERT_EQ(DecodeStrip(ni, 0).msg, 0) << name;
    const NIDATA before = ni;
    const Strip s = DecodeStrip(ni, kDecodeStrip, &stream);
    EXPECT_TRUE(IsRefusedAsNotContinuing(s.msg, s.status)) << name << " answered " << s.msg << " / " << s.status;
    EXPECT_EQ(std::memcmp(&ni.InImage, &before.InImage, sizeof ni.InImage), 0) << name << ": record changed";
    const Strip own = DecodeStrip(ni, kDecodeStrip);
    EXPECT_EQ(own.msg, 0) << name << ": the page's own strip answered " << own.msg << " / " << own.status;
    EXPECT_TRUE(own.bytes == PageLinesAt(kDecodeStrip)) << name << ": other lines";
    int64_t status = 0;
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
}

TEST(JpegDecoderStripOrder, StripOfAnotherStreamIsRefused)
{
    struct Other {
        const char* name;
        uint32_t width, lines;
        int bytes;
        uint32_t top;  // of a taller sheet: other lines of the same shape
    };
    const Other others[] = {
        {"wider", kDecodeWidth + 16, kDecodeLines, 3, 0},
        {"narrower", kDecodeWidth - 8, kDecodeLines, 3, 0},
        {"taller", kDecodeWidth, kDecodeLines + 16, 3, 0},
        {"shorter", kDecodeWidth, kDecodeLines - 8, 3, 0},
        {"gray", kDecodeWidth, kDecodeLines, 1, 0},
        {"wider and gray", kDecodeWidth + 16, kDecodeLines, 1, 0},
        {"the same shape, other lines", kDecodeWidth, kDecodeLines, 3, 40},
    };
    OpenFreshLibrary();
    for (const Other& o : others)
        ExpectStripOfStreamRefused(Jfif(Sheet(o.width, o.lines + o.top, o.bytes), o.width, o.bytes, o.top, o.lines),
                                   o.name);
    OpenFreshLibrary();
}

// The page's stream with one byte of scan data from `at` on changed, its length kept and
// no marker made or unmade.
std::vector<uint8_t> ScanByteChanged(std::vector<uint8_t> s, size_t at)
{
    while (at + 2 < s.size() && (s[at - 1] == 0xFF || s[at] >= 0xFE || s[at + 1] == 0xFF)) ++at;
    s[at] ^= 1;
    return s;
}

// Streams of the page's length that differ from it in one byte: streams of one page
// size and tables share their head, the pages of one scan job their tail, so a change
// anywhere, the middle of the scan included, is another stream. The same bytes in
// another buffer are the page's stream.
TEST(JpegDecoderStripOrder, StripOfAStreamOfTheSameLengthIsKnownByEveryByte)
{
    OpenFreshLibrary();
    const std::vector<uint8_t>& page = DecodePage::Get().stream;
    ASSERT_GT(page.size(), 16384u);
    size_t table = 0;
    while (table + 5 < page.size() && !(page[table] == 0xFF && page[table + 1] == 0xDB)) ++table;
    ASSERT_LT(table + 5, page.size());
    std::vector<uint8_t> head = page;
    head[table + 5] = uint8_t(head[table + 5] == 255 ? 254 : head[table + 5] + 1);  // a quantisation step
    const std::pair<const char*, std::vector<uint8_t>> others[] = {
        {"a quantisation step changed at the head", head},
        {"a scan byte changed in the middle", ScanByteChanged(page, page.size() / 2)},
        {"a scan byte changed 300 bytes before the end", ScanByteChanged(page, page.size() - 300)},
        {"a scan byte changed at the tail", ScanByteChanged(page, page.size() - 8)},
    };
    for (const auto& [name, stream] : others) {
        ASSERT_EQ(stream.size(), page.size()) << name;
        ASSERT_NE(stream, page) << name;
        ExpectStripOfStreamRefused(stream, name);
    }
    NIDATA ni{};
    ASSERT_EQ(DecodeStrip(ni, 0).msg, 0);
    const std::vector<uint8_t> copy = page;
    const Strip s = DecodeStrip(ni, kDecodeStrip, &copy);
    EXPECT_EQ(s.msg, 0) << "the page's bytes in another buffer answered " << s.msg << " / " << s.status;
    EXPECT_TRUE(s.bytes == PageLinesAt(kDecodeStrip)) << "the page's bytes in another buffer: other lines";
    int64_t status = 0;
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    OpenFreshLibrary();
}

// Strip heights: a count that is no multiple of 16 is taken where it reaches the page's
// last line (the lines left, or more) and refused elsewhere with -4003 / -1007, the job as
// it was. A gray page of 808 lines, its last 8 lines a strip of their own.
TEST(JpegDecoderStripOrder, StripHeightsOffSixteenOnlyAtThePageEnd)
{
    constexpr uint32_t kWidth = 96, kLines = 808;
    const std::vector<uint8_t> stream = Jfif(Sheet(kWidth, kLines, 1), kWidth, 1, 0, kLines);
    struct Ask {
        uint32_t posY, lines;
        bool taken;
    };
    struct Row {
        const char* name;
        std::vector<Ask> asks;
    };
    const Row rows[] = {
        {"last 8 lines asked as 8", {{0, 400, true}, {400, 400, true}, {800, 8, true}}},
        {"last 8 lines asked as 16", {{0, 400, true}, {400, 400, true}, {800, 16, true}}},
        {"last 8 lines asked as 24", {{0, 400, true}, {400, 400, true}, {800, 24, true}}},
        {"last 408 lines asked as one strip", {{0, 400, true}, {400, 408, true}}},
        {"8 lines in the middle", {{0, 400, true}, {400, 8, false}, {400, 400, true}, {800, 8, true}}},
        {"a first strip of 8", {{0, 8, false}, {0, 800, true}, {800, 8, true}}},
        {"a first strip of 808", {{0, 808, true}}},
    };
    OpenFreshLibrary();
    NIDATA whole{};
    whole.OutImage.OutMode = kModeGray;
    void* all = nullptr;
    uint64_t size = stream.size();
    int64_t status = 0;
    ASSERT_EQ(JpegDecoder(stream.data(), &all, &whole, &size, &status), 0);
    const std::vector<uint8_t> page = CopiedOut(all, size_t(kWidth) * kLines);
    FreeMemory(all);
    for (const Row& row : rows) {
        NIDATA ni{};
        for (const Ask& a : row.asks) {
            const std::string where = std::string(row.name) + ", " + std::to_string(a.lines) + " lines at " +
                                      std::to_string(a.posY);
            ni.OutImage.OutMode = kModeGray;
            ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(a.posY);
            ni.OutImage.Jpeg.JPEGDecodeLines = uint16_t(a.lines);
            void* out = nullptr;
            size = stream.size();
            const int64_t msg = JpegDecoder(stream.data(), &out, &ni, &size, &status);
            if (a.taken) {
                EXPECT_EQ(msg, 0) << where << " answered " << msg << " / " << status;
                const size_t lines = std::min(a.lines, kLines - a.posY);
                const auto from = page.begin() + long(size_t(a.posY) * kWidth);
                EXPECT_TRUE(msg != 0 || CopiedOut(out, lines * kWidth) ==
                                            std::vector<uint8_t>(from, from + long(lines * kWidth)))
                    << where << ": other lines";
            } else {
                EXPECT_TRUE(msg == SS_BITSUNSUPPORTED && status == ERR_ILLEGALDATA)
                    << where << " answered " << msg << " / " << status;
            }
            FreeMemory(out);
        }
        JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    }
    OpenFreshLibrary();
}

// ---- records kept while the job ids go round ----

// A page's record kept while other pages begin, `held` pages left part way all along:
// its next call, made after each of them, never answers with another page's data, until
// 255 later jobs began (what the one-byte id leaves open past that).
template <class Begin, class Next>
void ExpectStaleRecordRefusedAcrossTheWrap(int held, Begin begin, Next next)
{
    for (int k = 1; k < 255; ++k) {
        begin();
        const auto [msg, status] = next();
        ASSERT_TRUE(IsRefusedAsNotContinuing(msg, status))
            << "the left page's next call, " << k << " jobs later with " << held << " held, answered " << msg << " / "
            << status;
    }
}

TEST(StaleJpegRecords, DecoderStripNeverContinuesAnotherPage)
{
    OpenFreshLibrary();
    constexpr int kHeld = 63;
    std::vector<NIDATA> left(kHeld);
    for (NIDATA& ni : left) ASSERT_EQ(DecodeStrip(ni, 0).msg, 0);
    NIDATA page{};
    ASSERT_EQ(DecodeStrip(page, 0).msg, 0);
    // Released through a copy of its record: the record still names the id.
    auto drop = [](NIDATA& ni) {
        int64_t status = 0;
        JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
    };
    NIDATA copy = page;
    drop(copy);
    NIDATA other{};
    ExpectStaleRecordRefusedAcrossTheWrap(
        kHeld, [&] { drop(other), DecodeStrip(other, 0); },
        [&] {
            NIDATA asked = page;
            const Strip s = DecodeStrip(asked, kDecodeStrip);
            // The other page's job goes on as it would have.
            EXPECT_TRUE(DecodeStrip(other, kDecodeStrip).bytes == PageLinesAt(kDecodeStrip));
            return std::pair{s.msg, s.status};
        });
    // A left page whose id came round was reclaimed for it: refused, never other lines.
    drop(other);
    for (NIDATA& ni : left) {
        const Strip s = DecodeStrip(ni, kDecodeStrip);
        EXPECT_TRUE(s.msg == 0 ? s.bytes == PageLinesAt(kDecodeStrip) : IsRefusedAsNotContinuing(s.msg, s.status));
    }
    OpenFreshLibrary();
}

TEST(StaleJpegRecords, CropStripNeverJoinsAnotherPage)
{
    OpenFreshLibrary();
    JfifPage& gray = *new JfifPage{1, {}};
    const std::unique_ptr<JfifPage> owner(&gray);
    gray.Made();
    auto firstStrip = [&](NIDATA& ni) {
        ni = RasterRecord(kStripWidth, kStripLines[0], 1);
        ni.InImage.ScanType = 1;
        ni.InImage.ScanMode = uint8_t(kModeGray | kModeJpegFlag);
        uint64_t size = 0;
        int64_t status = 0, lines = 0;
        return JpegCropEx(gray.strips[0].data(), nullptr, &ni, nullptr, &size, &status, gray.strips[0].size(), &lines);
    };
    auto drop = ReleaseCropJob;
    constexpr int kHeld = 7;
    std::vector<NIDATA> left(kHeld);
    for (NIDATA& ni : left) ASSERT_EQ(firstStrip(ni), 0);
    NIDATA page{};
    ASSERT_EQ(firstStrip(page), 0);
    NIDATA copy = page;
    drop(copy);
    NIDATA other{};
    ExpectStaleRecordRefusedAcrossTheWrap(
        kHeld, [&] { drop(other), firstStrip(other); },
        [&] {
            NIDATA asked = page;
            uint64_t size = 0;
            int64_t status = 0, lines = 0;
            const int64_t msg =
                JpegCropEx(gray.strips[1].data(), nullptr, &asked, nullptr, &size, &status, gray.strips[1].size(), &lines);
            return std::pair{msg, status};
        });
    drop(other);
    for (NIDATA& ni : left) drop(ni);
    OpenFreshLibrary();
}

// ---- a damaged strip ----

// A colour page of three JFIF strips whose middle one is damaged: cut to half its bytes
// (no end of image), or cut and closed with an end of image. A cut strip is refused at
// its own call with -4005 / -1007, the job as it was: the whole strip given next, the page
// comes as the undamaged page. A strip cut and closed joins (only decoding tells it
// apart) and the page is refused with a negative answer by the call that meets it; never
// a success without lines.
TEST(DamagedJfifStrip, IsRefused)
{
    OpenFreshLibrary();
    constexpr uint32_t kLines = 96;
    const std::vector<uint8_t> raster = Sheet(kStripWidth, 3 * kLines, 3);
    std::vector<std::vector<uint8_t>> strips;
    for (uint32_t s = 0; s < 3; ++s) strips.push_back(Jfif(raster, kStripWidth, 3, s * kLines, kLines));
    const size_t half = strips[1].size() / 2;
    std::vector<uint8_t> cut(strips[1].begin(), strips[1].begin() + long(half));
    std::vector<uint8_t> closed = cut;
    closed.push_back(0xFF), closed.push_back(0xD9);
    for (bool cont : {false, true}) {
        const std::string name = cont ? "JpegCropContEx" : "JpegCropEx";
        // The page's strips in order (NULL closes it): each call's answer and bytes.
        auto run = [&](const std::vector<const std::vector<uint8_t>*>& calls) {
            NIDATA ni = RasterRecord(kStripWidth, kLines, 3);
            ni.InImage.ScanType = 1;
            ni.InImage.ScanMode = uint8_t(kModeRGB | kModeJpegFlag);
            ni.OutImage.Color.Compression = 0;
            std::vector<StreamCall> answers;
            for (const std::vector<uint8_t>* strip : calls) {
                void* out = nullptr;
                uint64_t size = 0;
                int64_t status = 0, lines = 0;
                const void* src = strip ? strip->data() : nullptr;
                const uint64_t srcSize = strip ? strip->size() : 0;
                void** pDes = strip ? nullptr : &out;
                const int64_t msg = cont ? JpegCropContEx(src, pDes, &ni, nullptr, &size, &status, srcSize, nullptr, 0,
                                                          0, &lines)
                                         : JpegCropEx(src, pDes, &ni, nullptr, &size, &status, srcSize, &lines);
                StreamCall call{msg, status, ni.OutImage.ImageWidth, lines, {}};
                if (msg == 0 && out) call.bytes = CopiedOut(out, size_t(call.width) * size_t(lines) * 3);
                if (msg < 0) {
                    EXPECT_EQ(out, nullptr) << name;
                }
                FreeMemory(out);
                answers.push_back(call);
            }
            ReleaseCropJob(ni);
            return answers;
        };
        const StreamCall whole = run({&strips[0], &strips[1], &strips[2], nullptr}).back();
        ASSERT_EQ(whole.msg, 0) << name;

        const std::vector<StreamCall> cutRun = run({&strips[0], &cut, &strips[1], &strips[2], nullptr});
        EXPECT_TRUE(cutRun[1].msg == SS_ILLEGALDATA && cutRun[1].status == ERR_ILLEGALDATA)
            << name << ", cut: its own call answered " << cutRun[1];
        EXPECT_EQ(cutRun.back(), whole) << name << ", cut, then the whole strip";

        const std::vector<StreamCall> closedRun = run({&strips[0], &closed, &strips[2], nullptr});
        bool refused = false;
        for (size_t call = 0; call < closedRun.size() && !refused; ++call) {
            const StreamCall& c = closedRun[call];
            refused = c.msg < 0;
            if (refused)
                EXPECT_TRUE(c.status == ERR_ILLEGALDATA || c.status == ERR_STREAMENDED)
                    << name << ", cut and closed, call " << call << ": " << c;
            else
                EXPECT_TRUE(c.status == 0 || c.status == ERR_MORESTRIPS) << name << ", cut and closed, call " << call
                                                                         << " answered " << c;
        }
        EXPECT_TRUE(refused) << name << ", cut and closed: the damaged page was answered as a success";
    }
    OpenFreshLibrary();
}

}  // namespace
