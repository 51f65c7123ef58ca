// Threshold family below 250 dpi. Each cell of the 2 x 2 reduced image is decided on
// its own: flat cells from the page level, strong-edge cells from the five-point mean
// of the reduced image, weak-edge cells by the cell kernel when their neighbourhood
// in the edge map holds enough edges for the page class. Decisions read only the
// gray image and the maps, never the result, so the cell order does not matter.
//
// All images are addressed linearly: a neighbour left of column 0 is the end of the
// row above. Cells are visited only from cell row 3 to rows - 4 and on pages at least
// three cells wide, which keeps every read and paint inside the images.
#include "imagelib/threshold/threshold_200dpi.h"

#include "imagelib/threshold/band_pass.h"
#include "imagelib/threshold/block_threshold.h"

#include <vector>

namespace orvel {
namespace {

constexpr int kCell = 2;
constexpr int64_t kBandAnchorRow = 6;

enum class PageClass { mostlyStrong, fewStrong, middling };  // 1, 30, 40

PageClass foldPageClass(int value)
{
    if (value < 6)
        return PageClass::mostlyStrong;
    if (value <= 36)
        return PageClass::fewStrong;
    return PageClass::middling;
}

enum Side { kLeftBorder = 0, kRightBorder = 1, kInner = 2 };

// Edge-map neighbours one cell examines, as linear offsets, with the count of marked
// cells (centre included) that calls the kernel; 0 means only a strong cell does.
struct Neighbourhood {
    std::vector<int64_t> offsets;
    int markedNeeded = 0;
};

Neighbourhood buildNeighbourhood(PageClass cls, Side side, int64_t cols)
{
    Neighbourhood n;
    n.markedNeeded = cls == PageClass::mostlyStrong ? 3 : cls == PageClass::fewStrong ? 6 : 0;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            if (dy == 0 && dx == 0)
                continue;
            if (cls == PageClass::fewStrong && dx == 0 && (dy == 3 || dy == -3))
                continue;
            // Border cells leave out the group that would reach past the map's ends.
            if (side == kLeftBorder && dy == -3 && dx < 0)
                continue;
            if (side == kRightBorder && dy == 3 && dx > 0)
                continue;
            n.offsets.push_back(dy * cols + dx);
        }
    }
    return n;
}

bool callsKernel(const uint8_t* edge, const Neighbourhood& n)
{
    int marked = 1;  // the weak centre itself
    for (int64_t off : n.offsets) {
        const uint8_t e = edge[off];
        if (e & kStrongEdgeMask)
            return true;
        marked += e != 0;
    }
    return n.markedNeeded > 0 && marked >= n.markedNeeded;
}

void paintRect(const uint8_t* g, uint8_t* out, int64_t stride, int r0, int r1, int c0, int c1,
               uint8_t threshold)
{
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (g[r * stride + c] <= threshold)
                out[r * stride + c] = 0;
}

// Five 2 x 2 arms around the cell's first pixel.
void paintCross(const uint8_t* g, uint8_t* out, int64_t stride, uint8_t threshold)
{
    paintRect(g, out, stride, -2, -1, 0, 1, threshold);
    paintRect(g, out, stride, 0, 1, -2, 3, threshold);
    paintRect(g, out, stride, 2, 3, 0, 1, threshold);
}

void paintSquare(const uint8_t* g, uint8_t* out, int64_t stride, uint8_t threshold)
{
    paintRect(g, out, stride, -2, 3, -2, 3, threshold);
}

class CellPass {
public:
    CellPass(const WorkImages& img, const FamilyArgs& args)
        : img_(img), args_(args), class_(foldPageClass(args.pageClass))
    {
        for (Side side : {kLeftBorder, kRightBorder, kInner})
            hood_[side] = buildNeighbourhood(class_, side, img.cols);
    }

    void run()
    {
        const int64_t cols = img_.cols;
        for (int64_t y = 3; y <= img_.rows - 4; ++y) {
            for (int64_t x = 0; x < 3; ++x)
                decide(x, y, kLeftBorder);
            for (int64_t x = 3; x <= cols - 4; ++x)
                decide(x, y, kInner);
            for (int64_t x = cols - 4 >= 3 ? cols - 3 : 3; x < cols; ++x)
                decide(x, y, kRightBorder);
            if (img_.pixel % 2)
                paintOddColumn(y);
        }
    }

private:
    void decide(int64_t x, int64_t y, Side side)
    {
        const int64_t cell = y * img_.cols + x;
        const int64_t at = kCell * y * img_.pixel + kCell * x;
        const uint8_t* g = img_.gamma + at;
        uint8_t* out = img_.result + at;
        const uint8_t edge = img_.edges[cell];
        if (edge == 0) {
            if (args_.flag >= 0 && img_.reduced[cell] < args_.level)
                paintFlat(g, out);
            return;
        }
        const uint8_t* red = img_.reduced + cell;
        if (edge & kStrongEdgeMask) {
            const int mean = (red[0] + red[-1] + red[1] + red[-img_.cols] + red[img_.cols]) / 5;
            paintCross(g, out, img_.pixel, static_cast<uint8_t>(mean));
            return;
        }
        if (!callsKernel(img_.edges + cell, hood_[side]))
            return;
        ThresholdSet set;
        if (!ComputeBlockThreshold(g, red, img_.cols, img_.pixel, set))
            return;
        if (class_ == PageClass::mostlyStrong)
            paintSquare(g, out, img_.pixel, set.centre);
        else
            paintCross(g, out, img_.pixel, set.centre);
    }

    void paintFlat(const uint8_t* g, uint8_t* out) const
    {
        for (int r = 0; r < kCell; ++r)
            for (int c = 0; c < kCell; ++c)
                if (g[r * img_.pixel + c] < args_.level)
                    out[r * img_.pixel + c] = 0;
    }

    // An odd page's last column belongs to no cell: it follows the page level.
    void paintOddColumn(int64_t y) const
    {
        for (int64_t r = kCell * y; r < kCell * y + kCell; ++r) {
            const int64_t at = r * img_.pixel + img_.pixel - 1;
            if (img_.gamma[at] < args_.level)
                img_.result[at] = 0;
        }
    }

    const WorkImages& img_;
    const FamilyArgs& args_;
    PageClass class_;
    Neighbourhood hood_[3];
};

}  // namespace

void Threshold200dpi(const WorkImages& img, const FamilyArgs& args)
{
    int64_t bandRow = kBandAnchorRow;
    if (!args.skipCellPass && img.rows > 6 && img.cols >= 3) {
        CellPass(img, args).run();
        bandRow = kCell * (img.rows - 3);
    }
    const int64_t bandRows = img.line - kCell * img.rows + 6;
    BandPass(img, bandRow - 1, bandRow, bandRows, kCell);
    BandPass(img, kBandAnchorRow, 0, bandRows, kCell);
}

}  // namespace orvel
