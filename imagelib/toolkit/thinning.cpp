// Every decision of a sub-iteration reads a framed copy of the result taken before it, so
// the visiting order does not matter and no neighbour test needs an edge check.
#include "imagelib/toolkit/thinning.h"

#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/records.h"

namespace {

// Peels ink off both sides of each stroke in pairs of sub-iterations until a pair deletes nothing.
// zrThinZhangSuen owns the loop and the work buffer, Frame snapshots the result inside a one-pixel
// paper border, and SubIteration reads that snapshot while it writes the result. After a pass that
// deleted pixels, Frame must run again before the next pass.
constexpr uint8_t kInk = 0;
constexpr uint8_t kPaper = 255;

void Frame(const uint8_t* result, int32_t w, int32_t h, uint8_t* work)
{
    const size_t stride = size_t(w) + 2;
    std::memset(work, kPaper, stride * (size_t(h) + 2));
    for (int32_t y = 0; y < h; ++y) std::memcpy(work + (size_t(y) + 1) * stride + 1, result + size_t(y) * w, size_t(w));
}

// One sub-iteration; true when a pixel was deleted.
bool SubIteration(uint8_t* result, int32_t w, int32_t h, const uint8_t* work, bool second)
{
    // Signed, so that -s is a true negative offset to the row above.
    const int64_t s = int64_t(w) + 2;
    bool deleted = false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* c = work + (y + 1) * s + (x + 1);
            uint8_t& out = result[int64_t(y) * w + x];
            if (*c != kInk) {
                out = kPaper;
                continue;
            }
            // N, NE, E, SE, S, SW, W, NW
            const uint8_t n[8] = {c[-s], c[-s + 1], c[1], c[s + 1], c[s], c[s - 1], c[-1], c[-s - 1]};
            int32_t inked = 0, rises = 0;
            for (int32_t i = 0; i < 8; ++i) {
                inked += n[i] == kInk;
                // Counts paper-to-ink steps around the ring, wrapping from NW to N. Ink at N and
                // NE alone gives 1; ink at N and S alone gives 2, and deleting that pixel would
                // cut the stroke.
                rises += n[i] == kPaper && n[(i + 1) % 8] == kInk;
            }
            const bool N = n[0] == kInk, E = n[2] == kInk, S = n[4] == kInk, W = n[6] == kInk;
            // The first pass takes pixels with paper at E or S, or at both N and W; the second
            // mirrors this, so a two-pixel stroke is not stripped from both sides at once.
            const bool sides = second ? !(N && E && W) && !(N && S && W) : !(N && E && S) && !(E && S && W);
            // Fewer than 2 inked neighbours marks a stroke end or a lone dot, more than 6 the
            // inside of a stroke; both stay.
            const bool remove = inked >= 2 && inked <= 6 && rises == 1 && sides;
            out = remove ? kPaper : kInk;
            deleted = deleted || remove;
        }
    return deleted;
}

}  // namespace

int32_t zrThinZhangSuen(const uint8_t* source, int32_t width, int32_t height, uint8_t** result)
{
    if (!result || !source || width <= 0 || height <= 0) return ZR_ERR_PARAM;
    const uint64_t bytes = uint64_t(width) * uint64_t(height);
    const uint64_t framed = (uint64_t(width) + 2) * (uint64_t(height) + 2);
    if (!*result) {
        *result = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes, 0));
        if (!*result) return ZR_ERR_NOMEM;
    }
    auto* work = static_cast<uint8_t*>(AllocateMemory(nullptr, framed, 0));
    if (!work) return ZR_ERR_NOMEM;
    if (*result != source) std::memcpy(*result, source, bytes);
    // Ink is never added and each repeat needs a deletion, so the loop ends.
    for (bool again = true; again;) {
        Frame(*result, width, height, work);
        const bool first = SubIteration(*result, width, height, work, false);
        // Without a deletion the snapshot still shows the same ink.
        if (first) Frame(*result, width, height, work);
        const bool second = SubIteration(*result, width, height, work, true);
        again = first || second;
    }
    FreeMemory(work);
    return ZR_SUCCESS;
}
