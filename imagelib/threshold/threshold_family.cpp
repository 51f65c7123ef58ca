// Threshold families. Each cell of the N x N reduced image is decided on its own:
// flat cells from the page level (flat cells of a tint behind text from the tint's
// level, shade_cells.h), strong-edge cells from the five-point mean of the
// reduced image, weak-edge cells by the cell kernel when their neighbourhood in the
// edge map holds enough edges for the page class, or the cell is a thin stem or a dot.
// Decisions read only the gray image and the maps, never the result, so the cell order
// does not matter. The families of the resolution classes differ only in N; the cell
// pass is compiled for each N the entry uses, so the pixel loops have fixed bounds.
//
// All images are addressed linearly: a neighbour or painted pixel left of column 0 is
// the end of the row above, one right of the last column the start of the row below.
// Cells are visited only from cell row 3 to rows - 4 and on pages at least three cells
// wide, which keeps every read and paint inside the images.
#include "imagelib/threshold/threshold_family.h"

#include <algorithm>

#include "imagelib/threshold/band_pass.h"
#include "imagelib/threshold/cell_decision.h"
#include "imagelib/threshold/cell_neighbourhood.h"

namespace orvel {
namespace {

constexpr int64_t kFirstCellRow = 3;
constexpr int64_t kMinCellRows = 7;
constexpr int64_t kMinCellCols = 3;
constexpr int64_t kShortestStem = 5;

// kN 0: the cell size is only known at run time.
template <int kN>
class CellPass {
public:
    CellPass(const WorkImages& img, const FamilyArgs& args, int cell)
        : img_(img), args_(args), n_(kN > 0 ? kN : cell), class_(FoldPageClass(args.pageClass))
    {
        for (CellSide side : {kLeftBorder, kRightBorder, kInner})
            hood_[side] = BuildNeighbourhood(class_, side, img.cols);
    }

    void run()
    {
        const int64_t cols = img_.cols;
        for (int64_t y = kFirstCellRow; y <= img_.rows - 4; ++y) {
            for (int64_t x = 0; x < 3; ++x)
                decide(x, y, kLeftBorder);
            for (int64_t x = 3; x <= cols - 4; ++x)
                decide(x, y, kInner);
            for (int64_t x = cols - 4 >= 3 ? cols - 3 : 3; x < cols; ++x)
                decide(x, y, kRightBorder);
            if (img_.pixel % size())
                paintLeftoverColumns(y);
        }
    }

private:
    // A constant where the pass is compiled for one cell size.
    int size() const { return kN > 0 ? kN : n_; }

    void decide(int64_t x, int64_t y, CellSide side)
    {
        const int64_t cell = y * img_.cols + x;
        const int64_t at = size() * (y * img_.pixel + x);
        const uint8_t* g = img_.gamma + at;
        uint8_t* out = img_.result + at;
        const uint8_t edge = img_.edges[cell];
        if (edge == 0) {
            if (args_.flag < 0)
                return;
            // A tint behind text keeps only what is darker than the tint itself.
            if (img_.shade && img_.shade[cell])
                paintFlat(g, out, shadeLevel(cell) - args_.shadeContrast / 2);
            else if (img_.reduced[cell] < args_.level)
                paintFlat(g, out, args_.level);
            return;
        }
        const CellAt c{g, out, img_.reduced + cell, img_.edges + cell, img_.cols, img_.pixel};
        ThresholdSet set;
        DecideEdgeCell<kN, ComputeBlockThreshold>(
            c, n_, class_ == PageClass::mostlyStrong,
            [&] {
                if (CallsKernel(c.edge, hood_[side]))
                    return true;
                const int64_t run = MarkedRun(c.edge, img_.cols, y, img_.rows - 1 - y, args_.longestStem);
                if (run > args_.longestStem)
                    return false;
                // A thin stem marks fewer cells than the class-30 count asks for.
                return (class_ == PageClass::fewStrong && run >= kShortestStem) || isolatedMark(c);
            },
            set, [&](uint8_t level) { return !stepBetweenGrounds(cell, g, level); });
    }

    // A dot (an i's dot, a full stop) marks a cell or two with no marked neighbours to
    // call the kernel: it is a mark when the cells two above and two below are lighter,
    // so it is no piece of a faint vertical streak, and its block splits into two
    // populations at least the sensitivity apart, where paper grain splits a few levels.
    bool isolatedMark(const CellAt& c) const
    {
        const int lighter = c.reduced[0] + args_.shadeContrast / 2;
        if (c.reduced[-2 * img_.cols] < lighter || c.reduced[2 * img_.cols] < lighter)
            return false;
        return BlockSplitGap(c.gamma, c.reduced, img_.cols, img_.pixel) >= args_.shadeContrast;
    }

    // A weak cell whose split leaves nothing on its dark side darker than the flat ground
    // beside it (paper, or a tint that keeps its text) lies on the step from one ground
    // to another, such as a tint's rim on paper: painting it draws the rim as a dashed line.
    // A ground cell counts at its own level less the margin, or at its group's mean where
    // that is higher: paper lit unevenly joins into one group whose mean lies far below
    // its light end, where light text would otherwise pass for a step.
    bool stepBetweenGrounds(int64_t cell, const uint8_t* g, uint8_t level) const
    {
        const int64_t cols = img_.cols;
        int ground = 256;
        for (int64_t at : {cell - cols - 1, cell - cols, cell - cols + 1, cell - 1, cell + 1, cell + cols - 1,
                           cell + cols, cell + cols + 1})
            if (img_.shade && img_.shade[at])
                ground = std::min<int>(ground, int(shadeLevel(at)));
            else if (img_.ground && img_.ground[at] != 0)
                ground = std::min(ground, std::max(img_.reduced[at] - args_.shadeContrast / 2, int(img_.ground[at])));
        if (ground == 256)
            return false;
        int count = 0, sum = 0;
        for (int r = -2; r < 4; ++r)
            for (int c = -2; c < 4; ++c) {
                const int v = g[r * img_.pixel + c];
                count += v <= level;
                sum += v <= level ? v : 0;
            }
        return count > 0 && sum / count + args_.shadeContrast / 2 >= ground;
    }

    void paintFlat(const uint8_t* g, uint8_t* out, int64_t below) const
    {
        const int n = size();
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (g[r * img_.pixel + c] < below)
                    out[r * img_.pixel + c] = 0;
    }

    // The tint around a shade cell: its lightest shade neighbour, so a cell that a mark
    // darkens is still judged against the tint beside it.
    int64_t shadeLevel(int64_t cell) const
    {
        const int64_t cols = img_.cols;
        int64_t level = img_.reduced[cell];
        for (int64_t at : {cell - cols - 1, cell - cols, cell - cols + 1, cell - 1, cell + 1, cell + cols - 1,
                           cell + cols, cell + cols + 1})
            if (img_.shade[at] && img_.reduced[at] > level)
                level = img_.reduced[at];
        return level;
    }

    // Columns past the last whole cell belong to no cell: they follow the page level.
    void paintLeftoverColumns(int64_t y) const
    {
        for (int64_t r = size() * y; r < size() * (y + 1); ++r)
            for (int64_t c = size() * img_.cols; c < img_.pixel; ++c) {
                const int64_t at = r * img_.pixel + c;
                if (img_.gamma[at] < args_.level)
                    img_.result[at] = 0;
            }
    }

    const WorkImages& img_;
    const FamilyArgs& args_;
    const int n_;
    PageClass class_;
    Neighbourhood hood_[3];
};

template <int kN>
void runCellPass(const WorkImages& img, const FamilyArgs& args, int cell)
{
    CellPass<kN>(img, args, cell).run();
}

}  // namespace

void ThresholdFamily(const WorkImages& img, const FamilyArgs& args, int cell)
{
    const int64_t n = cell;
    const int64_t anchorRow = kFirstCellRow * n;
    int64_t bandRow = anchorRow;
    if (!args.skipCellPass && img.rows >= kMinCellRows && img.cols >= kMinCellCols) {
        switch (cell) {
        case 2: runCellPass<2>(img, args, cell); break;
        case 3: runCellPass<3>(img, args, cell); break;
        case 4: runCellPass<4>(img, args, cell); break;
        case 8: runCellPass<8>(img, args, cell); break;
        default: runCellPass<0>(img, args, cell); break;
        }
        bandRow = n * (img.rows - 3);
    }
    const int64_t bandRows = img.line - n * img.rows + 3 * n;
    BandPass(img, bandRow - 1, bandRow, bandRows, cell);
    BandPass(img, anchorRow, 0, bandRows, cell);
}

void Threshold200dpi(const WorkImages& img, const FamilyArgs& args)
{
    ThresholdFamily(img, args, 2);
}

void Threshold300dpi(const WorkImages& img, const FamilyArgs& args)
{
    ThresholdFamily(img, args, 3);
}

void Threshold600dpi(const WorkImages& img, const FamilyArgs& args)
{
    ThresholdFamily(img, args, 4);
}

void Threshold900dpi(const WorkImages& img, const FamilyArgs& args, int cell)
{
    ThresholdFamily(img, args, cell);
}

}  // namespace orvel
