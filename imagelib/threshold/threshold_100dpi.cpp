// Threshold family without reduction. The scheme of the N x N families on cells of
// one pixel, with rules of its own: a 5 x 5 kernel block centred on the pixel, no
// border cells (neighbours outside the edge map are simply not examined), the square
// also for page class 30 after the kernel, a flat rule that also looks at the pixel
// below, and band passes of single columns over three rows.
#include "imagelib/threshold/threshold_100dpi.h"

#include "imagelib/threshold/band_pass.h"
#include "imagelib/threshold/cell_decision.h"
#include "imagelib/threshold/cell_neighbourhood.h"

namespace orvel {
namespace {

constexpr int64_t kFirstRow = 3;
constexpr int64_t kBandRows = 3;
constexpr int64_t kMinRows = 7;
constexpr int64_t kMinCols = 3;

class PixelPass {
public:
    PixelPass(const WorkImages& img, const FamilyArgs& args)
        : img_(img), args_(args), class_(FoldPageClass(args.pageClass)),
          hood_(BuildNeighbourhood(class_, kInner, img.cols)), cells_(img.cols * img.rows)
    {
    }

    void run()
    {
        for (int64_t y = kFirstRow; y <= img_.rows - 4; ++y)
            for (int64_t x = 0; x < img_.cols; ++x)
                decide(y * img_.cols + x);
    }

private:
    void decide(int64_t cell)
    {
        const uint8_t* g = img_.gamma + cell;
        uint8_t* out = img_.result + cell;
        const int64_t stride = img_.pixel;
        const uint8_t edge = img_.edges[cell];
        if (edge == 0) {
            if (args_.flag >= 0)
                paintFlat(cell);
            return;
        }
        const CellAt c{g, out, img_.reduced + cell, img_.edges + cell, img_.cols, stride};
        ThresholdSet set;
        DecideEdgeCell<1, ComputeBlockThreshold5x5>(
            c, 1, class_ != PageClass::middling, [&] { return CallsKernelWithin(img_.edges, cell, cells_, hood_); },
            set);
    }

    // Class 30 looks at the pixel alone; classes 1 and 40 need a dark cell and then
    // also take the pixel below.
    void paintFlat(int64_t at) const
    {
        const int64_t level = args_.level;
        if (class_ == PageClass::fewStrong) {
            if (img_.gamma[at] < level)
                img_.result[at] = 0;
            return;
        }
        if (img_.reduced[at] >= level)
            return;
        for (int64_t p : {at, at + img_.pixel})
            if (img_.gamma[p] < level)
                img_.result[p] = 0;
    }

    const WorkImages& img_;
    const FamilyArgs& args_;
    PageClass class_;
    Neighbourhood hood_;
    int64_t cells_;
};

}  // namespace

void Threshold100dpi(const WorkImages& img, const FamilyArgs& args)
{
    int64_t bandRow = kFirstRow;
    if (!args.skipCellPass && img.rows >= kMinRows && img.cols >= kMinCols) {
        PixelPass(img, args).run();
        bandRow = img.rows - 3;
    }
    BandPass(img, bandRow - 1, bandRow, kBandRows, 1);
    BandPass(img, kFirstRow, 0, kBandRows, 1);
}

}  // namespace orvel
