#include "imagelib/threshold/orvel2_local_mean.h"

#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"

#include <algorithm>
#include <cstring>

namespace orvel2 {

ToneTables ToneTablesFor(int d)
{
    ToneTables t;
    const float f1 = static_cast<float>((299.0 - d) / 300.0);
    const float f2 = static_cast<float>((287.0 - d) / 300.0);
    for (int v = 0; v < 256; ++v) {
        t.text[v] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * f1) & 0xFF);
        t.edge[v] = static_cast<uint8_t>(static_cast<int>(static_cast<float>(v) * f2) & 0xFF);
    }
    return t;
}

namespace {

// Window sums over the enlarged page: per column the sum of the 2m rows below the
// current row (kept up to date row by row), and a window sliding along the row.
class WindowSums {
public:
    WindowSums(uint32_t* room, const uint8_t* buffer, const Geometry& g) : g_(g), buffer_(buffer)
    {
        columns_ = room;
        std::fill(columns_, columns_ + g.W, 0u);
    }

    // Columns hold the sums of buffer rows y + 1 .. y + 2m for page row y.
    void moveTo(int64_t y)
    {
        const uint64_t span = 2 * g_.m;
        if (y != next_) {
            std::fill(columns_, columns_ + g_.W, 0u);
            for (uint64_t k = 1; k <= span; ++k)
                add(uint64_t(y) + k, 1);
        } else {
            add(uint64_t(y) + span, 1);
            add(uint64_t(y), -1);
        }
        next_ = y + 1;
        slideX_ = -2;
    }

    // Sum of the window of page pixel x: buffer columns x + 1 .. x + 2m. Moving one
    // pixel right costs two column reads.
    uint32_t at(int64_t x)
    {
        const int64_t span = 2 * int64_t(g_.m);
        if (x == slideX_ + 1) {
            slide_ += columns_[x + span] - columns_[x];
        } else {
            slide_ = 0;
            for (int64_t c = x + 1; c <= x + span; ++c)
                slide_ += columns_[c];
        }
        slideX_ = x;
        return slide_;
    }

private:
    void add(uint64_t row, int sign)
    {
        const uint8_t* src = buffer_ + row * g_.W;
        if (sign > 0)
            for (uint64_t c = 0; c < g_.W; ++c)
                columns_[c] += src[c];
        else
            for (uint64_t c = 0; c < g_.W; ++c)
                columns_[c] -= src[c];
    }

    const Geometry& g_;
    const uint8_t* buffer_;
    uint32_t* columns_ = nullptr;
    int64_t next_ = -1;
    int64_t slideX_ = -2;
    uint32_t slide_ = 0;
};

// sum / area for every window sum by one multiplication.
struct MeanDivider {
    uint64_t factor;
    explicit MeanDivider(uint64_t area) : factor(((uint64_t(1) << 40) + area - 1) / area) {}
    uint8_t operator()(uint32_t sum) const { return static_cast<uint8_t>((uint64_t(sum) * factor) >> 40); }
};

bool black(const uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    if (x < 0 || y < 0 || x >= int64_t(g.pixel))
        return true;
    return (out[y * int64_t(g.pixel) + x] & 0x80) == 0;
}

// A black pixel whose eight neighbours are white turns white.
void clearIsolated(uint8_t* out, const Geometry& g, int64_t x, int64_t y)
{
    for (int64_t dy = -1; dy <= 1; ++dy)
        for (int64_t dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && black(out, g, x + dx, y + dy))
                return;
    out[y * int64_t(g.pixel) + x] = 255;
}

// The isolated-pixel rule for row y, columns from..to-1, once the row below is decided:
// the same order as testing each pixel right after its lower-right neighbour.
void clearIsolatedRow(uint8_t* out, const Geometry& g, int64_t y, int64_t from, int64_t to)
{
    const uint8_t* row = out + y * int64_t(g.pixel);
    constexpr uint64_t kTopBits = 0x8080808080808080ull;
    for (int64_t x = from; x < to;) {
        if (x + 8 <= to) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            if ((word & kTopBits) == kTopBits) {
                x += 8;
                continue;
            }
        }
        if (!(row[x] & 0x80))
            clearIsolated(out, g, x, y);
        ++x;
    }
}

struct RowContext {
    const uint8_t* src;        // page row in the buffer
    const uint8_t* classRow;   // class cells of the row
    const uint8_t* regionRow;  // region cells of the row
    uint8_t* out;
};

// Decides columns left..right-1 cell by cell: flat cells never need the window mean.
void decideRow(const RowContext& rc, WindowSums& sums, const MeanDivider& mean, const ToneTables& tones,
               uint64_t r, int64_t left, int64_t right)
{
    uint64_t cell = uint64_t(left) / r;
    int64_t cellEnd = int64_t((cell + 1) * r);
    for (int64_t x = left; x < right; ++cell, cellEnd += int64_t(r)) {
        const int64_t end = std::min<int64_t>(right, cellEnd);
        const uint8_t cls = rc.classRow[cell], region = rc.regionRow[cell];
        if (region == kFlatFlat || region == kFlatBackground) {
            std::memcpy(rc.out + x, rc.src + x, uint64_t(end - x));
        } else if (cls == kClassFlat && region == kFlatWhite) {
            std::memset(rc.out + x, 255, uint64_t(end - x));
        } else if (cls == kClassFlat) {
            // 164 white, 64 black, without a branch per pixel
            const uint8_t split = region == 0x7F ? 96 : region;
            for (; x < end; ++x)
                rc.out[x] = static_cast<uint8_t>(64 + 100 * (rc.src[x] >= split));
        } else {
            const uint8_t* table = cls == kClassStrongEdge ? tones.text : tones.edge;
            for (; x < end; ++x)
                rc.out[x] = DecidePixel(rc.src[x], region, cls, table[mean(sums.at(x))]);
        }
        x = end;
    }
}

}  // namespace

bool LocalMeanDecision(const LocalMeanInput& in, const Geometry& g, uint8_t* out)
{
    const uint64_t P = g.pixel;
    const int64_t left = in.rect.left, right = in.rect.right, top = in.rect.top, bottom = in.rect.bottom;
    auto copyRow = [&](int64_t y, int64_t from, int64_t to) {
        if (to > from)
            std::memcpy(out + y * P + from, in.buffer + (y + g.m) * g.W + g.m + from, uint64_t(to - from));
    };
    for (int64_t y = 0; y < top; ++y)
        copyRow(y, 0, int64_t(P));
    const ToneTables tones = ToneTablesFor(in.d);
    // The strip room bounds the plan; the window sums themselves need two rows of it.
    const uint64_t skew = (4 - reinterpret_cast<uintptr_t>(in.strip) % 4) % 4;
    const uint64_t loopLine = in.stripBytes > skew ? StripLines(g, in.stripBytes - skew) : 0;
    if (loopLine == 0)
        return false;
    WindowSums sums(reinterpret_cast<uint32_t*>(in.strip + skew), in.buffer, g);
    const MeanDivider mean(g.cell * g.cell);
    const bool decide = left < int64_t(P) && left < right;
    for (int64_t ys = top; ys < bottom; ys += int64_t(loopLine)) {
        const int64_t ye = std::min<int64_t>(ys + int64_t(loopLine), bottom);
        ORVEL_LOG("%d:[%s:%d] %s in - loopLine:%d\n", "AroundPixelValue", static_cast<int>(loopLine));
        ORVEL_LOG("%d:[%s:%d] %s out\n", "AroundPixelValue");
        ORVEL_LOG("%d:[%s:%d] %s in - length:%d\n", "ProcessThresholdFast", static_cast<int>(ye - ys));
        for (int64_t y = ys; y < ye; ++y) {
            copyRow(y, 0, std::min<int64_t>(left, int64_t(P)));
            if (decide) {
                sums.moveTo(y);
                const uint64_t cellRow = (uint64_t(y) / g.r + g.m) * g.TW + g.m;
                const RowContext rc{in.buffer + (y + g.m) * g.W + g.m, in.classMap + cellRow, in.region + cellRow,
                                    out + y * P};
                decideRow(rc, sums, mean, tones, g.r, left, right);
                if (y >= 2)
                    clearIsolatedRow(out, g, y - 1, left, right - 1);
            }
            copyRow(y, std::max<int64_t>(right, 0), int64_t(P));
        }
        ORVEL_LOG("%d:[%s:%d] %s out\n", "ProcessThresholdFast");
    }
    for (int64_t y = std::max<int64_t>(bottom, 0); y < int64_t(g.line); ++y)
        copyRow(y, 0, int64_t(P));
    return true;
}

}  // namespace orvel2
