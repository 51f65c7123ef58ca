// Structure search over the histogram of a nearly black page: peaks paired with the
// valleys that follow them.
#include <algorithm>

#include "imagelib/colour/gray_document.h"

namespace {

constexpr int kTopLevel = 163;
constexpr int kSlots = 10;

}  // namespace

bool DarkPageHasStructure(const uint32_t (&hist)[256], uint64_t q)
{
    const auto h = [&](int level) { return int64_t(hist[level]); };
    const int64_t tenth = int64_t(q);
    int valley[kSlots] = {};
    int n = 0;
    int k = 1;
    while (n < kSlots && k <= kTopLevel) {
        int peak = -1;
        for (; k <= kTopLevel; ++k) {
            const int64_t c = h(k);
            const bool shape = c >= tenth && c > h(k + 1) && c > h(k + 2);
            if (shape && (n == 0 || c >= h(valley[n - 1]) + tenth)) {
                peak = k;
                break;
            }
            if (!shape && n > 0 && c < h(valley[n - 1])) valley[n - 1] = k;
        }
        if (peak < 0) break;
        const int64_t cp = h(peak);
        const int64_t w = std::min(cp / 4, tenth);
        int j = peak + 1;
        for (; j <= kTopLevel; ++j) {
            const int64_t e = h(j), f = h(j + 1), g = h(j + 2);
            const bool candidate = (e < f && f <= g) || (e == 0 && f == 0);
            if (!candidate) {
                if (e > cp) break;  // the peak is given up
                continue;
            }
            if (cp < e || (cp <= e + w && cp < f)) break;
            if (j <= peak + 3 || cp < e + tenth - 1) continue;
            const int v = n > 0 ? valley[n - 1] : 0;
            if (n > 0 && peak <= v + 2 && h(v + 1) < h(v - 1))
                valley[n - 1] = j;  // a shoulder of the last pair, not a pair of its own
            else
                valley[n++] = j;
            break;
        }
        k = j + 1;
    }
    return n > 0;
}
