// CImageProcess_HalftoneTable. Pattern 15 is the device family's 8 x 8 ordered-dither
// matrix (the values 2, 6, ..., 254 once each); 13 is the recursive (Bayer) dither matrix
// and 14 its transpose, with the same values. Patterns 0 to 7 are screens built from a
// spot function: the cells are ranked by it, the first to darken gets threshold 245 and
// the last 16. Patterns 8 to 12 repeat patterns 3, 4, 5, 6 and 0.

#include "driver/pipeline/stages/halftone_table.h"

namespace {

// Cell (r, c) on a doubled grid: its centre at (2c + 1, 2r + 1), the tile 16 wide.
constexpr int Wrap16(int d)
{
    d = ((d % 16) + 16) % 16;
    return d > 8 ? 16 - d : d;
}

// Squared distance, over the repeating tile, to the nearest of the dot centres.
template <int N>
constexpr int DotDistance(int r, int c, const int (&centres)[N][2])
{
    int best = 1 << 20;
    for (int k = 0; k < N; ++k) {
        const int du = Wrap16(2 * c + 1 - centres[k][0]);
        const int dv = Wrap16(2 * r + 1 - centres[k][1]);
        if (du * du + dv * dv < best) best = du * du + dv * dv;
    }
    return best;
}

// Bayer index of a cell in a 2^bits square matrix: the finest position bits give the
// most significant digit, so neighbours lie far apart in the order.
constexpr int BayerIndex(int r, int c, int bits)
{
    int v = 0;
    for (int b = 0; b < bits; ++b) {
        const int x = (c >> b) & 1, y = (r >> b) & 1;
        v = (v << 2) | ((x ^ y) << 1 | y);
    }
    return v;
}

enum class Screen { kRoundDot, kTwinDot, kFineDot, kRows, kColumns, kRising, kFalling, kDiamond };

// Smaller keys darken first. A line screen grows its line outwards from the middle; within
// one distance the cells darken in dispersed order, so a partly filled line stays even.
constexpr int SpotKey(Screen s, int r, int c)
{
    constexpr int kOne[1][2] = {{8, 8}};
    constexpr int kTwo[2][2] = {{4, 4}, {12, 12}};
    constexpr int kFour[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
    const int tie = BayerIndex(r, c, 3);
    switch (s) {
    case Screen::kRoundDot: return DotDistance(r, c, kOne) * 64 + tie;
    case Screen::kTwinDot: return DotDistance(r, c, kTwo) * 64 + tie;
    case Screen::kFineDot: return DotDistance(r, c, kFour) * 64 + tie;
    case Screen::kRows: return Wrap16(2 * r + 1 - 8) * 64 + tie;
    case Screen::kColumns: return Wrap16(2 * c + 1 - 8) * 64 + tie;
    case Screen::kRising: return Wrap16(2 * r + 2 * c + 2 - 8) * 64 + tie;
    case Screen::kFalling: return Wrap16(2 * r - 2 * c) * 64 + tie;
    case Screen::kDiamond: return (Wrap16(2 * c + 1 - 8) + Wrap16(2 * r + 1 - 8)) * 64 + tie;
    }
    return tie;
}

// A pixel at or below its threshold is black, so the first cell to darken has the
// highest threshold. The 64 thresholds spread evenly over 16 to 245.
constexpr HalftonePattern Screened(Screen s)
{
    HalftonePattern p{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int key = SpotKey(s, r, c);
            int rank = 0;
            for (int r2 = 0; r2 < 8; ++r2)
                for (int c2 = 0; c2 < 8; ++c2) rank += SpotKey(s, r2, c2) < key ? 1 : 0;
            p.t[r][c] = static_cast<BYTE>(245 - (rank * 229 + 31) / 63);
        }
    return p;
}

constexpr HalftonePattern Bayer(bool blTransposed)
{
    HalftonePattern p{};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            p.t[r][c] = static_cast<BYTE>(2 + 4 * (blTransposed ? BayerIndex(c, r, 3) : BayerIndex(r, c, 3)));
    return p;
}

constexpr HalftonePattern kDevice = {{
    {6, 238, 62, 222, 10, 226, 50, 210},
    {134, 70, 190, 126, 138, 74, 178, 114},
    {38, 198, 22, 254, 42, 202, 26, 242},
    {166, 102, 150, 86, 170, 106, 154, 90},
    {14, 230, 54, 214, 2, 234, 58, 218},
    {142, 78, 182, 118, 130, 66, 186, 122},
    {46, 206, 30, 246, 34, 194, 18, 250},
    {174, 110, 158, 94, 162, 98, 146, 82},
}};

}  // namespace

const HalftonePattern CImageProcess_HalftoneTable[kHalftonePatternCount] = {
    Screened(Screen::kRoundDot), Screened(Screen::kTwinDot), Screened(Screen::kFineDot),
    Screened(Screen::kRows),     Screened(Screen::kColumns), Screened(Screen::kRising),
    Screened(Screen::kFalling),  Screened(Screen::kDiamond),
    Screened(Screen::kRows),     Screened(Screen::kColumns), Screened(Screen::kRising),
    Screened(Screen::kFalling),  Screened(Screen::kRoundDot),
    Bayer(false),                Bayer(true),                kDevice,
};
