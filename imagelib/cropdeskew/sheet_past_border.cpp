// The sheet's paper at the image's outermost lines.
#include "imagelib/cropdeskew/sheet_past_border.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kStep = 24;        // paper and what lies outside it differ by at least this
constexpr int32_t kLeastPixels = 8;  // of a line, for its level to count
constexpr double kMiddle = 0.2;      // a border's ends left out, each side (corners, dog-ears)
constexpr double kDepth = 0.3;       // inches inward in which an edge across the border is looked for
constexpr double kAcross = 0.9;      // share of the border's middle a line darker than paper must cover
constexpr int32_t kOuterRows = 3;    // lines at the image's side in which the paper is looked for
constexpr int32_t kEndRun = 2 * kLeastPixels;  // pixels off the paper at a line's end: the sheet ends there

// Median of the luminances added, or -1 below kLeastPixels of them.
class Levels {
public:
    void add(uint8_t v) { ++count_[v], ++n_; }
    int32_t median() const
    {
        if (n_ < kLeastPixels) return -1;
        int64_t seen = 0;
        for (int32_t v = 0; v < 256; ++v)
            if ((seen += count_[size_t(v)]) * 2 > n_) return v;
        return 255;
    }

private:
    std::array<int64_t, 256> count_{};
    int64_t n_ = 0;
};

// One border's lines: k steps in from the image's side (0 the outermost), i along the
// border from the image's first row or column.
class Border {
public:
    Border(const SampleLuma& l, bool isRow, bool far, int32_t from, int32_t to)
        : l_(l), isRow_(isRow), far_(far), length_(isRow ? l.width : l.height), from_(from), to_(to)
    {
    }

    uint8_t at(int32_t k, int32_t i) const
    {
        const int32_t across = far_ ? (isRow_ ? l_.height : l_.width) - 1 - k : k;
        const int32_t x = isRow_ ? i : across, y = isRow_ ? across : i;
        return l_.pixels[int64_t(y) * l_.step + x];
    }
    int32_t depth() const { return isRow_ ? l_.height : l_.width; }
    // The middle of the border's extent, inside the image.
    int32_t lo() const { return std::max(0, from_ + int32_t(kMiddle * (to_ - from_))); }
    int32_t hi() const { return std::min(length_ - 1, to_ - int32_t(kMiddle * (to_ - from_))); }

    // The outermost lines over the border's middle, each place the brightest of the
    // first `rows` (paper shows between the strokes of a line of text that the image's
    // border cuts).
    std::vector<uint8_t> over(int32_t rows) const
    {
        rows = std::min(rows, depth());
        std::vector<uint8_t> line;
        for (int32_t i = lo(); i <= hi(); ++i) {
            uint8_t brightest = 0;
            for (int32_t k = 0; k < rows; ++k) brightest = std::max(brightest, at(k, i));
            line.push_back(brightest);
        }
        return line;
    }

    // The outermost line beside the sheet, clear of its corners and of a shadow along
    // its sides.
    void beside(Levels* levels) const
    {
        const int32_t clear = kLeastPixels + 2;
        for (int32_t i = 0; i < std::min(length_, from_ - clear); ++i) levels->add(at(0, i));
        for (int32_t i = std::max(0, to_ + clear + 1); i < length_; ++i) levels->add(at(0, i));
    }

    // Whether a line within `depth` steps of the side is darker than the paper along
    // nearly all of the border's middle: the sheet's edge or the shadow it casts, where
    // content (a box, a rule, a line of letters) leaves gaps.
    bool edgeAcross(int32_t paper, int32_t depth) const
    {
        const int32_t n = hi() - lo() + 1;
        if (n < kLeastPixels) return false;
        for (int32_t k = 0; k < std::min(depth, this->depth()); ++k) {
            int32_t dark = 0;
            for (int32_t i = lo(); i <= hi(); ++i) dark += at(k, i) < paper - kStep;
            if (dark >= kAcross * n) return true;
        }
        return false;
    }

private:
    const SampleLuma& l_;
    bool isRow_, far_;
    int32_t length_, from_, to_;
};

// Whether the line leaves the paper at one of its ends for kEndRun pixels or more: a
// turned sheet's edge crossing the image's border, which the search finds. Content cut
// by an end of the middle (a letter, a stroke) is shorter.
bool EdgeAtAnEnd(const std::vector<uint8_t>& line, int32_t paper)
{
    auto unlike = [&](uint8_t v) { return std::abs(int32_t(v) - paper) >= kStep; };
    const auto first = std::find_if_not(line.begin(), line.end(), unlike);
    const auto last = std::find_if_not(line.rbegin(), line.rend(), unlike);
    return first - line.begin() >= kEndRun || last - line.rbegin() >= kEndRun;
}

int32_t PaperLevel(const SampleLuma& l, const CroppingInfo& b)
{
    Levels v;
    const int32_t x0 = std::max(0, b.nBorderPos_L_X), x1 = std::min(l.width - 1, b.nBorderPos_R_X);
    const int32_t y0 = std::max(0, b.nBorderPos_T_Y), y1 = std::min(l.height - 1, b.nBorderPos_B_Y);
    for (int32_t y = y0; y <= y1; y += 2)
        for (int32_t x = x0; x <= x1; x += 2) v.add(l.pixels[int64_t(y) * l.step + x]);
    return v.median();
}

}  // namespace

int cdcSheetPastBorders(const SampleLuma& luma, const CroppingInfo& box, int32_t backing, int32_t res)
{
    if (!luma.pixels || luma.width < 1 || luma.height < 1 || luma.step < luma.width || res < 1) return 0;
    const int32_t paper = PaperLevel(luma, box);
    if (paper < 0) return 0;
    const int32_t depth = int32_t(kDepth * res + 0.5);
    const Border borders[4] = {
        {luma, true, false, box.nBorderPos_L_X, box.nBorderPos_R_X},
        {luma, false, false, box.nBorderPos_T_Y, box.nBorderPos_B_Y},
        {luma, false, true, box.nBorderPos_T_Y, box.nBorderPos_B_Y},
        {luma, true, true, box.nBorderPos_L_X, box.nBorderPos_R_X},
    };
    const int bits[4] = {kBorderTop, kBorderLeft, kBorderRight, kBorderBottom};
    int past = 0;
    for (int k = 0; k < 4; ++k) {
        const std::vector<uint8_t> line = borders[k].over(kOuterRows);
        Levels over, beside;
        for (const uint8_t v : line) over.add(v);
        borders[k].beside(&beside);
        const int32_t level = over.median();
        if (level < 0 || std::abs(level - paper) >= kStep || EdgeAtAnEnd(borders[k].over(1), paper)) continue;
        // A backing clearly unlike the paper: beside the sheet on the same line, or as
        // measured (a sheet that covers the image's first rows may have given the paper
        // as the backing, and a vignette or a shadow lies beside a sheet on a white one).
        bool unlike = false;
        for (const int32_t outside : {beside.median(), backing})
            unlike = unlike || (outside >= 0 && std::abs(outside - paper) >= 2 * kStep);
        if (!unlike || borders[k].edgeAcross(paper, depth)) continue;
        past |= bits[k];
    }
    return past;
}
