// The colour table after detection: handed out largest first, or turned into the
// replacement colours of background processing.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_regions.h"

// Turns a finished colour table into results in two independent ways. bgpSetColor takes the unused
// entry with the largest area share, round after round, and copies it to out with RGB recomputed
// from LCC; equal shares come out in table order and a negative share is never taken.
// bgpSetPaddingColor edits the table and its label mask together: it drops dark entries, lets
// DominantGroup choose a group by area, then recolours or renumbers. Table entries start at 1 in
// both, while out starts at 0.
int32_t bgpSetColor(int32_t count, int32_t* countOut, int32_t maximum, const BGPColorInfo* table,
                    BGPColorInfo* out)
{
    BGP_LOG(0x80000004, "In\n");
    if (!table || !countOut || !out) {
        if (countOut) *countOut = 0;
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    int32_t written = 0;
    bool used[256] = {};
    while (written < maximum && written < count) {
        int32_t best = -1, bestRatio = -1;
        for (int32_t i = 1; i <= count && i < 256; ++i)
            if (!used[i] && table[i].lRegionSizeRatio > bestRatio) best = i, bestRatio = table[i].lRegionSizeRatio;
        if (best < 0) break;
        used[best] = true;
        BGPColorInfo& c = out[written++];
        c = table[best];
        bgpLCCToRGB(c.LCC[0], c.LCC[1], c.LCC[2], &c.R, &c.G, &c.B);
        // The conversion can leave the byte range: LCC (250, 200, 128) gives R 322, which is cut
        // to 255.
        c.R = std::clamp(c.R, 0, 255), c.G = std::clamp(c.G, 0, 255), c.B = std::clamp(c.B, 0, 255);
    }
    *countOut = written;
    return kBgpSuccess;
}

namespace {

int32_t Scaled(int32_t v, double f) { return std::clamp(int32_t(v * f), 0, 255); }

// Group areas over groups 1..16 and the dominant group (0 when none qualifies).
int32_t DominantGroup(const BgpPadding& p, const BGPColorInfo* t, int32_t count, int32_t* area)
{
    for (int32_t i = 1; i <= count; ++i)
        if (t[i].lColorIndex >= 1 && t[i].lColorIndex <= 16) area[t[i].lColorIndex] += t[i].lRegionSizeRatio;
    int32_t g = 0;
    for (int32_t k = 1; k <= 16; ++k) {
        // The strict comparison keeps the lower group number on a tie, and a group without area
        // cannot win.
        if (area[k] <= 0 || (g && area[k] <= area[g])) continue;
        // In mode 2 a group also needs merge set and one entry with L of 64 or more, so without
        // merge the result is 0.
        if (p.mode == 2) {
            bool bright = false;
            for (int32_t i = 1; i <= count; ++i) bright = bright || (t[i].lColorIndex == k && t[i].LCC[0] >= 64);
            if (!p.merge || !bright) continue;
        }
        g = k;
    }
    return g;
}

}  // namespace

int32_t bgpSetPaddingColor(const BgpPadding& p, int32_t* count, BGPColorInfo* t, int32_t* level,
                           const BgpPlane& reduced)
{
    BGP_LOG(0x80000004, "In\n");
    if (!count || !t || reduced.width < 1 || !reduced.data || reduced.bytesPerLine < 1 || reduced.height < 1) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // The cap at 16 keeps area[k] inside its 17 slots when k runs up to n. An empty table succeeds
    // with nothing changed.
    int32_t n = std::min(*count, 16);
    if (n < 1) return kBgpSuccess;
    int32_t rc = kBgpSuccess;
    const auto fillMask = [&](int32_t from, int32_t to) {
        return bgpMaskFillValue(reduced.data, reduced.data, reduced.width, reduced.height, reduced.bytesPerLine,
                                reduced.bytesPerLine, uint8_t(from), uint8_t(to));
    };
    // Dark colours without a bright colour in their group are no background.
    if (p.merge && p.mode == 1)
        for (int32_t j = 1; j <= n && rc == kBgpSuccess;) {
            bool partner = false;
            for (int32_t i = 1; i <= n; ++i)
                partner = partner || (i != j && t[i].lColorIndex == t[j].lColorIndex && t[i].LCC[0] >= 64);
            // j stays put after a removal, because the next entry has slid into its place. Only
            // bright entries count as partners, so removing a dark one never costs another entry
            // its partner.
            if (t[j].LCC[0] >= 64 || partner) {
                ++j;
                continue;
            }
            // The label must be read before the move overwrites the entry. The remaining entries
            // keep their lIndex and so still match their pixels.
            const int32_t gone = t[j].lIndex;
            std::memmove(&t[j], &t[j + 1], size_t(n - j) * sizeof(BGPColorInfo));
            --n;
            rc = fillMask(gone, 255);
            if (rc != kBgpSuccess) BGP_LOG(0x80000001, "Error!! bgpMaskFillValue() failed!!\n");
        }
    int32_t area[17] = {};
    // After a failed fill both branches below are skipped, but the shortened n is still stored so
    // that it matches the compacted table.
    const int32_t g = rc == kBgpSuccess ? DominantGroup(p, t, n, area) : 0;
    if (rc == kBgpSuccess && p.removeAll && p.mode == 1) {
        // One colour serves the whole table: the fill colour, or with pad the RGB of the first
        // entry in the dominant group.
        int32_t colour[3] = {p.fill[0], p.fill[1], p.fill[2]};
        for (int32_t i = 1; i <= n && p.pad && g; ++i)
            if (t[i].lColorIndex == g) {
                colour[0] = t[i].R, colour[1] = t[i].G, colour[2] = t[i].B;
                break;
            }
        for (int32_t i = 1; i <= n; ++i) t[i].R = colour[0], t[i].G = colour[1], t[i].B = colour[2];
    } else if (rc == kBgpSuccess) {
        for (int32_t i = 1; i <= n && p.brightness; ++i) {
            if (t[i].lRegionSizeRatio < 0) continue;
            // Scaled truncates and then clamps: 250 becomes 262 and ends at 255, 50 becomes 47.
            // The fills further down overwrite this result for the entries they touch.
            const double f = t[i].LCC[0] >= 169 ? 1.05 : t[i].LCC[0] <= 79 ? 0.95 : 1.0;
            t[i].R = Scaled(t[i].R, f), t[i].G = Scaled(t[i].G, f), t[i].B = Scaled(t[i].B, f);
        }
        if (level) {
            int32_t groups = 0, total = 0;
            for (int32_t k = 1; k <= n; ++k)
                if (area[k] > 0) ++groups, total += area[k];
            // The first limit that total exceeds picks the step, so a later step is reachable only
            // if the limits descend. The step is added to the caller's level.
            if (groups <= p.groupLimit)
                *level += total > p.areaLimits[0] ? p.levelSteps[0]
                          : total > p.areaLimits[1] ? p.levelSteps[1]
                          : total > p.areaLimits[2] ? p.levelSteps[2]
                                                    : 0;
        }
        if (p.mode == 1) {
            // One pass through a value map, so a renumbered colour never meets a later
            // colour's old number.
            uint8_t map[256];
            for (int v = 0; v < 256; ++v) map[v] = uint8_t(v);
            int32_t kept = 0;
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t old = t[i].lIndex & 255;
                if (t[i].lColorIndex != g) {
                    map[old] = 255;
                    continue;
                }
                // With labels 1, 2, 3 in groups 1, 2, 2 and g = 2, the map sends 1 to 255, 2 to 1
                // and 3 to 2. Bytes without a table entry map to themselves. kept never passes i,
                // so the copy below overwrites no unread entry.
                map[old] = uint8_t(++kept);
                t[kept] = t[i];
                t[kept].lIndex = kept, t[kept].lColorIndex = 1;
                t[kept].R = p.fill[0], t[kept].G = p.fill[1], t[kept].B = p.fill[2];
            }
            n = kept;
            for (int32_t y = 0; y < reduced.height; ++y) {
                uint8_t* row = reduced.data + int64_t(y) * reduced.bytesPerLine;
                for (int32_t x = 0; x < reduced.width; ++x) row[x] = map[row[x]];
            }
        } else if (p.mode == 2) {
            for (int32_t i = 1; i <= n; ++i)
                if (t[i].lColorIndex == g) t[i].R = p.fill[0], t[i].G = p.fill[1], t[i].B = p.fill[2];
        }
    }
    *count = n;
    BGP_LOG(0x80000004, "MSGOut: %d\n", rc);
    return rc;
}
