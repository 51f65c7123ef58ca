// GetMultipleImage's outputs as stream-life jobs: MultiStream's outputs and the flatbed
// multi-document crop's documents, each page fetched until nothing is left, and the two
// producers one after the other with outputs left unfetched (left there, the next job
// must not be handed them).
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "tests/pages/synth/page_families.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/page_output_exports.h"

namespace {

using namespace pelvox::synth;

// A page as the caller hands it in, with its record.
struct Page {
    std::vector<uint8_t> pixels;
    NIDATA ni{};
};

Page Scanned(const GeneratedPage& g, bool colour)
{
    Page p;
    if (g.colour == colour) {
        p.pixels = g.pixels;
    } else {  // a gray page as three equal channels
        for (uint8_t v : g.pixels) p.pixels.insert(p.pixels.end(), {v, v, v});
    }
    NIInImage& in = p.ni.InImage;
    in.ScanMode = colour ? kModeRGB : kModeGray;
    in.BitsPerPixel = colour ? 24 : 8;
    in.SamplePerPixel = colour ? 3 : 1;
    in.Pixel = uint32_t(g.width);
    in.Line = uint32_t(g.height);
    in.BytesPerLine = uint32_t(g.width * (colour ? 3 : 1));
    in.XRes = in.YRes = uint16_t(g.dpi);
    in.CurPages = 1;
    return p;
}

// Several documents on a flatbed's black backing, every one cut out and deskewed.
Page FlatbedPage()
{
    const GeneratedPage g = MakePage({Family::kMultiDocument, 1, 9, true});
    Page p = Scanned(g, g.colour);
    p.ni.OutImage.AutoCrop = 0x80;
    p.ni.OutImage.Rotate = 1;
    p.ni.OutImage.Gray.BackgroundColor = 255;
    p.ni.OutImage.Color.BackgroundColorR = p.ni.OutImage.Color.BackgroundColorG =
        p.ni.OutImage.Color.BackgroundColorB = 255;
    return p;
}

// A colour scan of a sheet, rendered once.
const Page& SheetScan()
{
    static const Page scan = Scanned(MakePage({Family::kDeskew, 1, 0, true}), true);
    return scan;
}

// The sheet for MultiStream; outMode 3: the gray and the 1-bit image.
Page MultiStreamPage(uint16_t outMode, uint8_t grayMode, uint8_t bwMode, uint8_t compression)
{
    Page p = SheetScan();
    NIOutImage& out = p.ni.OutImage;
    out.OutMode = outMode;
    out.Gray.Mode = grayMode;
    out.BW.Mode = bwMode;
    out.BW.BWThreshold = 128;
    out.BW.Compression = compression;
    return p;
}

enum class Step { kMultiStream, kFlatbedPage, kFetch };

// The caller: each producer's call on its own record, each fetch on the record of the
// producer it called last, as a caller that knows what it asked for.
class OutputsRun : public StreamRun {
public:
    OutputsRun(const std::vector<Step>& steps, const Page& stream, const Page& flatbed)
        : steps_(steps), stream_(stream), flatbed_(flatbed) {}
    ~OutputsRun() override { FreeMemory(out_); }

    StreamCall Call(int i) override
    {
        StreamCall c;
        switch (steps_[size_t(i)]) {
        case Step::kMultiStream:
            ni_ = stream_.ni;
            last_ = &stream_;
            c.msg = MultiStream(stream_.pixels.data(), nullptr, &ni_, nullptr, &c.status);
            coded_ = (uint64_t(ni_.OutImage.BW.G4SizeHighByte) << 16) |
                     (uint64_t(ni_.OutImage.BW.G4SizeMedianByte) << 8) | ni_.OutImage.BW.G4SizeLowByte;
            return c;
        case Step::kFlatbedPage:
            ni_ = flatbed_.ni;
            last_ = &flatbed_;
            c.msg = DeskewCrop(flatbed_.pixels.data(), &out_, &ni_, nullptr, &c.status);
            break;
        case Step::kFetch: return Fetched();
        }
        if (c.msg == SS_SUCCESS) Collect(&c);
        return c;
    }

    std::optional<StreamCall> Fetch() override { return Fetched(); }

private:
    StreamCall Fetched()
    {
        if (!last_) ni_ = flatbed_.ni;
        if (last_ == &stream_) ni_.OutImage.OutMode = 0;  // the first output, which then names its kind
        StreamCall c;
        c.msg = GetMultipleImage(nullptr, &out_, &ni_, nullptr, &c.status);
        if (c.msg == SS_SUCCESS) Collect(&c);
        return c;
    }

    // The bytes the caller expects of what it asked for, read no further than the block.
    void Collect(StreamCall* c)
    {
        const NIOutImage& out = ni_.OutImage;
        c->width = out.ImageWidth, c->height = out.ImageHeight;
        uint64_t bytes = uint64_t(c->width) * uint64_t(c->height) * (ni_.InImage.BitsPerPixel / 8);
        if (last_ == &stream_)
            bytes = out.OutMode == 2 ? uint64_t(c->width) * uint64_t(c->height)
                    : out.BW.Compression ? coded_
                                         : uint64_t(c->width / 8) * uint64_t(c->height);
        bytes = std::min<uint64_t>(bytes, UsableMemorySize(out_));
        c->bytes = CopiedOut(out_, size_t(bytes));
        FreeMemory(out_);
        out_ = nullptr;
    }

    const std::vector<Step>& steps_;
    const Page &stream_, &flatbed_;
    const Page* last_ = nullptr;
    NIDATA ni_{};
    void* out_ = nullptr;
    uint64_t coded_ = 0;
};

// A page rendered when a job first starts, once for every job that shares it.
class LaidPage {
public:
    explicit LaidPage(std::function<Page()> lay) : lay_(std::move(lay)) {}
    const Page& Get()
    {
        if (!page_) page_ = std::make_unique<const Page>(lay_());
        return *page_;
    }

private:
    std::function<Page()> lay_;
    std::unique_ptr<const Page> page_;
};

StreamJob OutputsJob(const char* name, std::vector<Step> steps, std::shared_ptr<LaidPage> stream,
                     std::shared_ptr<LaidPage> flatbed, int failedIndexes)
{
    auto held = std::make_shared<const std::vector<Step>>(std::move(steps));
    StreamJob job;
    job.name = name;
    job.calls = int(held->size());
    job.start = [held, stream, flatbed] { return std::make_unique<OutputsRun>(*held, stream->Get(), flatbed->Get()); };
    job.begins = [held](int i) { return (*held)[size_t(i)] != Step::kFetch; };
    // A fetch after the last TerminateLib finds nothing held, as in a library just opened.
    job.afterReset = AfterReset::kAsFreshFromNext;
    job.failedIndexesPerCall = failedIndexes;
    return job;
}

// MultiStream's calls fail at each of their allocations, a flatbed page's at eight.
const StreamLifeRegistration kRows([] {
    constexpr Step M = Step::kMultiStream, F = Step::kFlatbedPage, G = Step::kFetch;
    const auto flatbed = std::make_shared<LaidPage>(FlatbedPage);
    const auto both = std::make_shared<LaidPage>([] { return MultiStreamPage(3, 0, 1, 0); });
    const auto coded = std::make_shared<LaidPage>([] { return MultiStreamPage(1, 2, 0, 2); });
    return std::vector<StreamJob>{
        OutputsJob("MultiStreamGrayAndBits", {M, G, G, G}, both, flatbed, 40),
        OutputsJob("MultiStreamGroup4", {M, G, G}, coded, flatbed, 40),
        OutputsJob("FlatbedDocuments", {F, G, G, G}, both, flatbed, 8),
        // A document left as MultiStream comes, a 1-bit output left as the flatbed page
        // comes; left after MultiStream, its outputs wait for the next job's flatbed page.
        OutputsJob("FlatbedMultiStreamFlatbed", {F, G, M, G, F, G, G, G}, both, flatbed, 8),
        // Left after the flatbed page, its documents wait for the next job's outputs.
        OutputsJob("MultiStreamFlatbed", {M, G, G, G, F, G}, both, flatbed, 8),
    };
});

}  // namespace
