// The cut line of the continuous-form cutter.
#include "imagelib/cropdeskew/cfp_cut_position.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "imagelib/cropdeskew/cfp_log.h"
#include "imagelib/cropdeskew/cfp_profile_buffer.h"
#include "imagelib/cropdeskew/cfp_profiles.h"
#include "imagelib/cropdeskew/cfp_searches.h"

namespace {

constexpr int kPaperThreshold = 64, kDarkThreshold = 48, kNeutralTolerance = 12;
constexpr int kEdgeStep = 24;

CfpRect RectOf(const CFPSide& s, int x0, int y0, int width, int height)
{
    // The offsets are widened to 64 bits before multiplying, since a line number times the line
    // step can exceed 32 bits on a long side.
    return {s.pImage + int64_t(y0) * s.nWidthStep + int64_t(x0) * s.nChannels, 8, s.nChannels,
            int(s.nColorSeq), width, height, s.nWidthStep};
}

// Paper across the top of the page: the crop, and whether the holes may be looked for.
void FindPaperColumns(CfpCut& cut)
{
    const CFPSide& s = *cut.side;
    const CfpLengths& len = cut.len;
    cut.left = 0;
    cut.width = s.nWidth;
    // Only lines down to half an inch short of the nominal length are counted, but at least one
    // inch and never more than are buffered. At 200 lines an inch and L = 2200 that is (11 - 0.5)
    // × 200 = 2100.
    const int rows = std::min<int64_t>(s.nLines, int64_t(std::max(1.0, double(cut.L) / len.resY - 0.5) * len.resY + 0.5));
    const int nCol = std::max(1, len.X(0.02));
    CfpProfile profile(s.nWidth, nCol);
    if (!profile.Ok()) {
        cut.msg = kCdcNoMemory;
        return;
    }
    cut.msg = cfpPositionHistogram(RectOf(s, 0, 0, s.nWidth, rows), profile.Entries(), nullptr);
    if (cut.Fatal()) return;
    profile.PadByHalving();
    int found = 0, a = 0, b = s.nWidth;
    // The threshold scales with the window of nCol columns: at 200 dpi nCol is 4 and the threshold
    // 0.48 × 200 × 4 = 384.
    cut.msg = cfpGetPosition(profile.Entries(), s.nWidth, nCol, int(0.48 * len.resY * nCol + 0.5), len.X(1.6),
                             &found, &a, &b);
    if (cut.Fatal()) return;
    if (found) {
        cut.left = a;
        cut.width = b - a;
        if (double(cut.width) / len.resX < 1.2) {
            CFP_LOG(kCfpLogError, "Warning!!Cropping width is too small! Disable hole detection.\n");
            cut.holeSearch = false;
        }
        return;
    }
    // The crop stays at the full strip width set above, so a page can still be cut without side
    // edges.
    CFP_LOG(kCfpLogError, "Warning!!Cropping left and Right failed! Disable hole detection.\n");
    cut.holeSearch = false;
}

struct HoleFind {
    int found = 0, position = 0, length = 0;
};

// The holes of one margin strip, x0 .. x1 - 1, scanned outwards from the paper side.
HoleFind HolesInStrip(CfpCut& cut, int x0, int x1, bool rightMargin, int band, int pitch, int margin)
{
    const CFPSide& s = *cut.side;
    const CfpLengths& len = cut.len;
    HoleFind h;
    CfpProfile profile(s.nLines, 0);
    if (!profile.Ok()) {
        cut.msg = kCdcNoMemory;
        return h;
    }
    const int minAcross = std::max(1, len.X(0.08)), minAlong = std::max(1, len.Y(0.08));
    // The right strip starts at its last pixel and steps left, so both margins are read from their
    // outer side towards the middle of the paper.
    const CfpRect strip = RectOf(s, rightMargin ? x1 - 1 : x0, 0, x1 - x0, s.nLines);
    const CfpHoleParams params{rightMargin ? -1 : 1, band, kPaperThreshold, kDarkThreshold, kNeutralTolerance,
                               minAcross, len.X(0.32)};
    cut.msg = cfpHolesHistogram(strip, params, profile.Entries());
    if (cut.Fatal()) return h;
    // A hole may not be longer than the pitch less both margins. The caller has checked that this
    // still exceeds minAlong.
    const int maxAlong = std::min(len.Y(0.32), pitch - 2 * margin);
    cut.msg = cfpSeekHolePos(profile.Entries(), s.nLines, cut.N, 1, minAlong, maxAlong, &h.found, &h.position,
                             &h.length);
    // Positions from 1.2 × L on are dropped, which keeps the window within the page height that
    // cfpTallestPage allows for.
    if (h.found && h.position >= int(1.2 * cut.L + 0.5)) h.found = 0;
    return h;
}

// The window around the hole position; false when no position was taken.
bool WindowFromHoles(CfpCut& cut)
{
    const CfpLengths& len = cut.len;
    // N is not zero here, because hole search is switched on only for 5 to 50 holes. L = 2200 with
    // 22 holes gives a pitch of 100 lines.
    const int margin = len.Y(0.12), pitch = int(double(cut.L) / cut.N + 0.5);
    if (pitch <= std::max(1, len.Y(0.08)) + 2 * margin) {
        CFP_LOG(kCfpLogError,
                "Warning!!The value of hole number or paper length is unreasonable, disable hole detection!!\n");
        return false;
    }
    const int band = len.X(0.6), r = cut.left + cut.width, nWidth = cut.side->nWidth;
    // Each strip reaches up to one band to either side of its paper edge, clamped to the image and
    // kept out of the opposite edge's band.
    const int lx0 = std::max(0, cut.left - band), lx1 = std::min(cut.left + band, r - band);
    const int rx0 = std::max(cut.left + band, r - band), rx1 = std::min(nWidth, r + band);
    if (lx1 - lx0 < band || rx1 - rx0 < band) {
        CFP_LOG(kCfpLogError, "Warning!!The width is too small, disable hole detection!!\n");
        return false;
    }
    const HoleFind left = HolesInStrip(cut, lx0, lx1, false, band, pitch, margin);
    if (cut.Fatal()) return false;
    const HoleFind right = HolesInStrip(cut, rx0, rx1, true, band, pitch, margin);
    if (cut.Fatal()) return false;
    if (!left.found && !right.found) return false;
    // With holes on both sides the position nearer to L wins, and a tie goes to the right margin.
    const bool takeRight =
        right.found && (!left.found || std::abs(cut.L - right.position) <= std::abs(cut.L - left.position));
    const HoleFind& h = takeRight ? right : left;
    // The window's half-width is the slack left in one pitch. With pitch 100, margin 24 and hole
    // length 30, d is 22, so a hole position of 2200 gives 2178 to 2222.
    const int d = std::max(0, pitch - 2 * margin - h.length);
    cut.lo = std::max(margin, h.position - d);
    cut.hi = std::min(cut.side->nLines - margin, h.position + d);
    return true;
}

// The fold: the line nearest the window's middle with the fewest edges across the paper.
int FoldLine(CfpCut& cut, int mid)
{
    const CFPSide& s = *cut.side;
    const CfpLengths& len = cut.len;
    const int nb = std::max(1, len.X(0.01));
    // The band leaves out half an inch inside each paper edge, and stays nb pixels away from the
    // image sides.
    const int bandL = std::max(cut.left + len.X(0.5), nb), bandR = std::min(s.nWidth - nb, cut.left + cut.width - len.X(0.5));
    if (bandR - bandL < len.X(1)) {
        CFP_LOG(kCfpLogError, "Warning!!The width is too small, disable cutting!!\n");
        return mid;
    }
    const int n = cut.hi - cut.lo, h = std::min(cut.nRow, len.Y(2));
    // Each sum spans h - 1 lines to either side of k, so the profile needs that much padding for
    // the first and last lines of the window.
    CfpProfile profile(n, std::max(0, h - 1));
    if (!profile.Ok()) {
        cut.msg = kCdcNoMemory;
        return mid;
    }
    const CfpEdgeParams params{kPaperThreshold, len.X(0.1), nb, kEdgeStep, kEdgeStep};
    cut.msg = cfpEdgeHistogram(RectOf(s, bandL, cut.lo, bandR - bandL, n), params, profile.Entries());
    if (cut.Fatal()) return mid;
    profile.PadByRepeating();
    const int* e = profile.Entries();
    auto sum = [&](int k) {
        int64_t total = 0;
        for (int j = k - (h - 1); j <= k + (h - 1); ++j) total += e[j];
        return total;
    };
    const int k0 = n / 2;
    const int64_t blank = len.X(0.08);
    int64_t best = sum(k0);
    int pos = k0;
    // A middle line that is already blank enough is kept. Otherwise the search widens one line at
    // a time in both directions and ends at the first sum below blank. Only a strictly smaller sum
    // replaces the best, so ties stay with the line nearer the middle.
    if (best >= blank && k0 > 0) {
        for (int d = 1; d <= k0; ++d) {
            bool stop = false;
            for (int k : {k0 - d, k0 + d}) {
                // With an even n the lower side runs out one step early: n = 10 and k0 = 5 give k
                // = 10 at d = 5.
                if (k >= n) continue;
                const int64_t v = sum(k);
                if (v >= best) continue;
                best = v;
                pos = k;
                if (v < blank) {
                    stop = true;
                    break;
                }
            }
            if (stop) break;
        }
    }
    return cut.lo + pos;
}

}  // namespace

void cfpFindPaperRows(CfpCut& cut, int from, int* found, int* start, int* end)
{
    const CFPSide& s = *cut.side;
    *found = 0;
    if (from >= s.nLines) return;
    // The window of `from` reaches nRow lines back: the profile starts there.
    const int first = std::max(0, from - cut.nRow);
    CfpProfile profile(s.nLines - first, cut.nRow);
    if (!profile.Ok()) {
        cut.msg = kCdcNoMemory;
        return;
    }
    cut.msg = cfpPositionHistogram(RectOf(s, 0, first, s.nWidth, s.nLines - first), nullptr, profile.Entries());
    if (cut.Fatal()) return;
    profile.PadByHalving();
    cut.msg = cfpGetPosition(profile.Entries() + (from - first), s.nLines - from, cut.nRow, cut.rowThreshold, 0,
                             found, start, end);
    *start += from;
    *end += from;
}

int cfpCutLine(CfpCut& cut)
{
    const CfpLengths& len = cut.len;
    const int nLines = cut.side->nLines;
    // The columns come first: they set the left edge and width that the hole strips and the fold
    // band are built on, and may switch hole search off.
    FindPaperColumns(cut);
    if (cut.Fatal()) return 0;
    cut.lo = std::max(0, cut.L - len.Y(0.24));
    cut.hi = std::min(nLines, cut.L + len.Y(0.24));
    bool byHoles = false;
    if (cut.holeSearch) {
        byHoles = WindowFromHoles(cut);
        if (cut.Fatal()) return 0;
    }
    if (!byHoles) {
        // If no paper rows are found, E keeps the value the caller set.
        int found = 0, start = 0, end = nLines;
        cfpFindPaperRows(cut, 0, &found, &start, &end);
        if (cut.Fatal()) return 0;
        if (found) {
            cut.E = end;
            cut.endFound = true;
        }
    }
    const int ext = len.Y(0.2);
    int W = std::min((cut.lo + cut.hi) >> 1, cut.E);
    // The fold is searched only if paper continues more than ext past a non-empty window. At 200
    // lines an inch and L = 2200 without holes, the window is 2152 to 2248 and E must exceed 2288.
    if (!cut.info->nDisableCutting && cut.hi + ext < cut.E && cut.lo < cut.hi) {
        W = FoldLine(cut, W);
        if (cut.Fatal()) return 0;
    }
    // On the last call a remainder of at most ext lines joins this page instead of becoming a
    // sliver of its own: W = 2200 and E = 2230 cut at 2230.
    if (cut.endFound && cut.info->nIsFinished == 1 && W < cut.E && cut.E <= W + ext) W = cut.E;
    return W;
}
