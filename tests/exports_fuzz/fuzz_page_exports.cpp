// libFuzzer target over the image library's page exports, called through their public
// prototypes as an outside program calls them. The input's first bytes choose the
// export, the shape of a job (one call, strip after strip, or sheet after sheet) and a
// NIDATA record: sizes, depth, colour mode, stride, region offset, resolutions and the
// whole output record; the rest fills the pages. Every source sits in a block of exactly
// the size the record describes (the region of Pixel x Line starts x pixels into rows of
// x + Pixel pixels and y rows down, so the block holds y + Line rows), so a read past it
// is caught by the sanitizer.
//
// With the "compare" stride the same page is also handed over with padded rows, or with
// BytesPerLine 0 (tight rows by the record's rule): both calls must agree on their codes
// and on the size of what they hand back. A short stride (rows closer than the pixels
// need) may be refused or handled, never read past.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "veltro/cleanup_exports.h"
#include "veltro/code_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/doc_info.h"
#include "veltro/exif_info.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/merge_two_sides_export.h"
#include "veltro/nidata.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/page_output_exports.h"
#include "veltro/threshold_exports.h"

namespace {

// Pages stay small: the target looks for faults, not for big pictures.
constexpr uint32_t kMaxSide = 320;
constexpr int kMaxJobCalls = 4;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p_(data), n_(size) {}
    uint8_t u8() { return n_ ? (--n_, *p_++) : 0; }
    // Low byte first, as make_corpus.py packs it; two reads in one expression would take
    // the bytes in an order each compiler picks for itself.
    uint16_t u16()
    {
        const uint8_t low = u8();
        return uint16_t(low | u8() << 8);
    }
    template <typename T>
    T pick(const T* table, size_t count) { return table[u8() % count]; }
    // What is left fills the pages, repeated as needed.
    const uint8_t* rest() const { return p_; }
    size_t restSize() const { return n_; }
    void take(void* dst, size_t size)
    {
        auto* d = static_cast<uint8_t*>(dst);
        for (size_t i = 0; i < size; ++i) d[i] = u8();
    }

private:
    const uint8_t* p_;
    size_t n_;
};

enum class Stride : uint8_t { Tight, Compare, Short };

// The page's geometry as the record will describe it, before the stride is chosen.
struct Shape {
    uint8_t mode = kModeGray, bits = 8, samples = 1;
    uint32_t width = 1, height = 1;
    uint16_t x = 0, y = 0, xRes = 200, yRes = 200;
};

Shape ShapeOf(Bytes& in)
{
    // Mostly a record that agrees with itself, now and then one that does not.
    static const uint8_t kModes[] = {kModeBW, kModeGray, kModeRGB, kModeRGBPad, kModePadRGB};
    static const uint16_t kRes[] = {75, 100, 150, 200, 240, 300, 400, 600};
    Shape s;
    const uint8_t form = in.u8();
    s.mode = kModes[form % 5];
    s.bits = s.mode == kModeBW ? 1 : s.mode == kModeGray ? 8 : s.mode == kModeRGB ? 24 : 32;
    if (form & 0x80) {
        // Depths no export knows among them: each must refuse those with its codes.
        static const uint8_t kBits[] = {1, 8, 24, 32, 16, 0, 2, 25, 31};
        s.bits = in.pick(kBits, sizeof kBits);
    }
    if (form & 0x40) s.mode = uint8_t(s.mode | kModeJpegFlag);
    s.samples = uint8_t(s.bits <= 8 ? 1 : s.bits / 8);
    s.width = 1 + in.u16() % kMaxSide;
    s.height = 1 + in.u16() % kMaxSide;
    const uint8_t region = in.u8();
    if (region & 0x01) s.x = uint16_t(in.u8() % (s.width + 8)), s.y = uint16_t(in.u8() % (s.height + 8));
    s.xRes = (region & 0x02) ? uint16_t(in.u16() % 1300) : in.pick(kRes, sizeof kRes / sizeof *kRes);
    s.yRes = (region & 0x04) ? uint16_t(in.u16() % 1300) : s.xRes;
    return s;
}

// One source page in a block of exactly BytesPerLine x (y + Line) bytes.
struct Page {
    NIDATA ni{};
    std::unique_ptr<uint8_t[]> px;
    size_t size = 0;
    uint32_t Rows() const { return ni.InImage.y + ni.InImage.Line; }
};

void Describe(const Shape& s, uint32_t bytesPerLine, const NIDATA& base, NIDATA& ni)
{
    ni = base;
    NIInImage& in = ni.InImage;
    in.ScanMode = s.mode;
    in.BitsPerPixel = s.bits;
    in.SamplePerPixel = s.samples;
    in.Pixel = s.width;
    in.Line = s.height;
    in.x = s.x;
    in.y = s.y;
    in.XRes = s.xRes;
    in.YRes = s.yRes;
    in.BytesPerLine = bytesPerLine;
}

// The same picture at another row pitch; rows past `tight` bytes hold a marker. Pitch 0:
// the tight rows, described by BytesPerLine 0.
Page Repitch(const Page& from, uint32_t tight, uint32_t pitch)
{
    Page p;
    p.ni = from.ni;
    p.ni.InImage.BytesPerLine = pitch;
    if (!pitch) pitch = tight;
    p.size = size_t(pitch) * p.Rows();
    p.px.reset(new uint8_t[p.size ? p.size : 1]);
    std::memset(p.px.get(), 0xA5, p.size);
    const uint32_t copy = tight < pitch ? tight : pitch;
    for (uint32_t r = 0; r < p.Rows(); ++r)
        std::memcpy(p.px.get() + size_t(r) * pitch, from.px.get() + size_t(r) * from.ni.InImage.BytesPerLine, copy);
    return p;
}

Page MakePage(const Shape& s, const NIDATA& base, const Bytes& in, size_t offset)
{
    const uint32_t tight = uint32_t(MinBytesPerLine(uint64_t(s.x) + s.width, s.bits));
    Page p;
    Describe(s, tight, base, p.ni);
    p.size = size_t(tight) * p.Rows();
    p.px.reset(new uint8_t[p.size ? p.size : 1]);
    // A plain picture with what the input still holds laid over it, so that small
    // inputs still give pages with edges and areas.
    for (size_t i = 0; i < p.size; ++i) p.px[i] = uint8_t((i / (tight ? tight : 1) / 16 + i / 24) & 1 ? 230 : 30);
    const size_t n = in.restSize();
    if (n) {
        const uint8_t* src = in.rest();
        for (size_t i = 0; i < p.size && i < n * 64; ++i) p.px[i] ^= src[(i + offset) % n];
    }
    return p;
}

struct Answer {
    int64_t message = 0, status = 0;
    uint32_t width = 0, height = 0;
};

// `extra` is one input byte for the arguments an export has besides the record.
using ExportCall = int64_t (*)(const Page& page, const Page* second, void** out, NIDATA* ni, int64_t* status,
                               uint8_t extra);

template <int64_t (*F)(const void*, void**, NIDATA*, void*, int64_t*)>
int64_t Plain(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t)
{
    return F(page.px.get(), out, ni, nullptr, status);
}

template <int64_t (*F)(const void*, void**, NIDATA*, void*, int64_t*)>
int64_t WithDocInfo(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t)
{
    DocInfo info{};
    return F(page.px.get(), out, ni, &info, status);
}

int64_t StripCrop(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t)
{
    DocInfo info{};
    int64_t lines = 0;
    const int64_t msg = DeskewCropCont(page.px.get(), nullptr, ni, &info, status, &lines);
    if (msg != 0) return msg;
    return GetDeskewCropContImage(page.px.get(), out, ni, nullptr, status, lines);
}

int64_t MergeSides(const Page& page, const Page* second, void** out, NIDATA* ni, int64_t* status, uint8_t)
{
    return Merge2Side(page.px.get(), out, ni, second ? second->px.get() : page.px.get(), status);
}

int64_t FormPaper(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t k)
{
    int64_t getImage = 0;
    return ContFormPaper(page.px.get(), out, ni, &getImage, status, k & 1, float(k >> 1), k & 3, 0.1f * (k & 7),
                         0.1f * (k >> 5));
}

int64_t Patch(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t k)
{
    static const int64_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 14, -1, 1024};
    int64_t type = kTypes[k % (sizeof kTypes / sizeof *kTypes)];
    return PatchCode(page.px.get(), out, ni, &type, status);
}

int64_t Jpeg(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t k)
{
    uint64_t size = 0;
    int64_t msg;
    if (k & 1) {
        EXIFInfo exif{};
        std::strcpy(exif.Software, "fuzz");
        msg = JpegEncoderEXIF(page.px.get(), out, ni, &exif, &size, status);
    } else {
        msg = JpegEncoder(page.px.get(), out, ni, &size, status);
    }
    if (msg != 0 || !*out || size == 0) return msg;
    // The stream back through the decoder, whole or cut short.
    const uint64_t kept = (k & 2) ? size * (k >> 2) / 64 : size;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[kept ? kept : 1]);
    std::memcpy(stream.get(), *out, kept);
    NIDATA dni{};
    dni.InImage.ScanMode = uint8_t(ni->InImage.ScanMode | kModeJpegFlag);
    void* decoded = nullptr;
    uint64_t streamSize = kept;
    int64_t dstatus = 0;
    JpegDecoder(stream.get(), &decoded, &dni, &streamSize, &dstatus);
    FreeMemory(decoded);
    JpegDecoder(nullptr, nullptr, &dni, nullptr, &dstatus);
    return msg;
}

// The JPEG crop of a raster page in one call (the whole page, or the strip-wise pair),
// and the job released after it.
int64_t JpegCropPage(const Page& page, const Page*, void** out, NIDATA* ni, int64_t* status, uint8_t k)
{
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    int64_t msg;
    if (k & 1) {
        msg = JpegCropCont(page.px.get(), out, ni, &size, status, 0, nullptr, 0, 0, &strip);
        JpegCropCont(nullptr, nullptr, ni, &size, &released, 0, nullptr, 0, 0, &strip);
    } else {
        msg = JpegCrop(page.px.get(), out, ni, &size, status, 0, &strip);
        JpegCrop(nullptr, nullptr, ni, &size, &released, 0, &strip);
    }
    return msg;
}

struct Export {
    ExportCall call;
    bool jobs;  // called page after page in one job
};

const Export kExports[] = {
    {WithDocInfo<DeskewCrop>, false},
    {StripCrop, true},
    {Plain<DeskewCropOnlyDetectAngle>, false},
    {Plain<SwitchBackground>, false},
    {Plain<EdgeCleanup>, false},
    {MergeSides, true},
    {WithDocInfo<GetMultipleImage>, false},
    {FormPaper, true},
    {Plain<BookScanCorrection>, false},
    {Plain<BlankPageDetection>, true},
    {Plain<AutoColorDetection>, false},
    {Plain<AutoOrientation>, false},
    {Plain<AutoResolution>, false},
    {Plain<AdvColorDrop>, false},
    {Plain<AdvColorDrop2>, false},
    {Plain<AdvColorKeep>, false},
    {Plain<GrayQuality>, false},
    {Plain<BackgroundProcess>, false},
    {Plain<MultiStream>, false},
    {Plain<lThreshold>, true},
    {Plain<DoDespeckle>, false},
    {Plain<PunchHoleRemoval>, false},
    {Plain<FormLinesRemoval>, false},
    {Plain<DoFilter>, false},
    {Patch, false},
    {Plain<BarcodeDetection>, false},
    {Jpeg, false},
    {JpegCropPage, false},
};
constexpr size_t kExportCount = sizeof kExports / sizeof *kExports;

// EXPORTS_FUZZ_VERBOSE set: each call's record goes to stderr, to read what a failing
// input hands over.
const bool kVerbose = std::getenv("EXPORTS_FUZZ_VERBOSE") != nullptr;

Answer Call(const Export& e, const Page& page, const Page* second, uint8_t extra)
{
    NIDATA ni = page.ni;
    if (kVerbose) {
        const NIInImage& in = ni.InImage;
        std::fprintf(stderr,
                     "export %zu: mode 0x%x, %u bits, %u samples, %u x %u, BytesPerLine %u, region (%u, %u), "
                     "res %u x %u, ScanType %u, CurPages %u, OutMode 0x%x, extra %u\n",
                     size_t(&e - kExports), in.ScanMode, in.BitsPerPixel, in.SamplePerPixel, in.Pixel, in.Line,
                     in.BytesPerLine, in.x, in.y, in.XRes, in.YRes, in.ScanType, in.CurPages, ni.OutImage.OutMode,
                     extra);
    }
    void* out = nullptr;
    Answer a;
    a.message = e.call(page, second, &out, &ni, &a.status, extra);
    a.width = ni.OutImage.ImageWidth;
    a.height = ni.OutImage.ImageHeight;
    FreeMemory(out);
    return a;
}

// One call of a job: the page (and the rear side of a sheet) and the extra byte.
struct Step {
    Page page, rear;
    uint8_t extra = 0;
};

// The whole job from a freshly opened library, every page at `pitch(tight)`.
template <typename Pitch>
std::vector<Answer> RunJob(const Export& e, const std::vector<Step>& steps, Pitch pitch)
{
    InitializeLib(nullptr);
    std::vector<Answer> answers;
    for (const Step& s : steps) {
        const uint32_t tight = s.page.ni.InImage.BytesPerLine;
        const uint32_t p = pitch(tight);
        if (p == tight) {
            answers.push_back(Call(e, s.page, &s.rear, s.extra));
        } else {
            const Page page = Repitch(s.page, tight, p), rear = Repitch(s.rear, tight, p);
            answers.push_back(Call(e, page, &rear, s.extra));
        }
    }
    TerminateLib();
    return answers;
}

void Run(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const Export& e = kExports[in.u8() % kExportCount];
    const uint8_t job = in.u8();
    const Stride stride = Stride((job & 3) % 3);
    const bool zeroStride = job & 0x20;  // the compare run describes tight rows by BytesPerLine 0
    const int calls = e.jobs ? 1 + (job >> 2) % kMaxJobCalls : 1;
    const uint8_t padding = uint8_t(1 + in.u8() % 16), shortBy = in.u8();

    // The output record and the rest of the input record come straight from the input;
    // the table pointers are the caller's and stay unset.
    NIDATA base{};
    in.take(&base.OutImage, sizeof base.OutImage);
    base.OutImage.BW.HalftoneTable = base.OutImage.BW.TableM = nullptr;
    base.OutImage.Gray.TableM = nullptr;
    base.OutImage.Color.TableM = base.OutImage.Color.TableR = nullptr;
    base.OutImage.Color.TableG = base.OutImage.Color.TableB = nullptr;
    base.InImage.ScanType = uint8_t(in.u8() % 5);
    base.InImage.BackgroundColor = in.u8();
    base.InImage.EOPGap = in.u8();
    base.InImage.ColorFilter = in.u8();

    Shape shape = ShapeOf(in);
    std::vector<Step> steps;
    for (int k = 0; k < calls; ++k) {
        // A sheet of a duplex job has two sides; a later sheet may be wider or taller.
        base.InImage.CurPages = uint16_t(base.InImage.ScanType == 2 ? 2 * k + 1 : k + 1);
        if (k > 0 && (job & 0x80)) shape.width = 1 + (shape.width + in.u8()) % kMaxSide;
        if (k > 0 && (job & 0x40)) shape.height = 1 + (shape.height + in.u8()) % kMaxSide;
        Step s;
        s.extra = in.u8();
        s.page = MakePage(shape, base, in, size_t(13 * k));
        s.rear = MakePage(shape, base, in, size_t(13 * k + 7));
        steps.push_back(std::move(s));
    }
    switch (stride) {
    case Stride::Tight:
        RunJob(e, steps, [](uint32_t tight) { return tight; });
        break;
    case Stride::Compare: {
        const std::vector<Answer> a = RunJob(e, steps, [](uint32_t tight) { return tight; });
        const std::vector<Answer> b =
            RunJob(e, steps, [&](uint32_t tight) { return zeroStride ? 0 : tight + padding; });
        // BytesPerLine 0 leaves no room for a region inside the row: that record is
        // another page. A 1-bit page turned by whole bytes keeps its padding bits as
        // pixels, so only its codes must agree.
        const bool sizes = shape.bits != 1;
        for (size_t i = 0; i < a.size() && !(zeroStride && shape.x != 0); ++i)
            if (a[i].message != b[i].message || a[i].status != b[i].status ||
                (sizes && (a[i].width != b[i].width || a[i].height != b[i].height))) {
                std::fprintf(stderr, "call %zu: tight %lld / %lld, %u x %u; padded %lld / %lld, %u x %u\n", i,
                             (long long)a[i].message, (long long)a[i].status, a[i].width, a[i].height,
                             (long long)b[i].message, (long long)b[i].status, b[i].width, b[i].height);
                std::abort();  // the stride changed the answer
            }
        break;
    }
    case Stride::Short:
        RunJob(e, steps, [&](uint32_t tight) { return tight > 1 ? tight - 1 - shortBy % (tight - 1) : tight; });
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > (1u << 16)) return 0;
    Run(data, size);
    return 0;
}
