// Histogram stage of the histogram method: the thumbnail's histogram gives the paper
// level, the level of the backing around it and the valley between them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/blank_page_work.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

struct Peak {
    int32_t level = 0, num = 0;
};

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Bins past the last level stand below every count, so that white paper that clipped
// to 254 or 255 is a peak.
constexpr int kBins = 258;

// Bin 0 and single spikes of more than 20000 over both neighbours are flattened;
// returns the level of the last spike, 255 when none.
int32_t CleanHistogram(int32_t* h)
{
    if (h[0] - h[1] > 20000) h[0] = h[1] > 0 ? h[1] - 1 : 0;
    int32_t spike = 255;
    for (int i = 1; i <= 254; ++i) {
        if (h[i] - h[i - 1] > 20000 && h[i] - h[i + 1] > 20000) {
            h[i] = (h[i - 1] + h[i + 1]) / 2;
            spike = i;
        }
    }
    return spike;
}

// Peaks (all of them in `all`), the valley after the first peak and the maximum, bins 1..255.
void ScanPeaks(const int32_t* h, BlankPageWork& work, Peak& third, std::vector<Peak>& all)
{
    all.clear();
    bool valleyFound = false;
    for (int p = 1; p <= 255; ++p) {
        // A peak at 254 or 255 is white paper that clipped, or the white backing: it is
        // wanted only when no paper and backing have been found below it.
        if (p >= 2 && h[p - 1] > h[p - 2] && h[p] >= h[p - 1] && h[p] > h[p + 1] && h[p + 1] > h[p + 2] &&
            h[p] > 100 && (p <= 253 || work.NumOfPeak < 2)) {
            ++work.NumOfPeak;
            all.push_back({p, h[p]});
            if (work.NumOfPeak == 1) {
                work.FirstPeakLevel = p;
                work.FirstPeakNum = h[p];
            } else if (work.NumOfPeak == 2) {
                work.SecondPeakLevel = p;
                work.SecondPeakNum = h[p];
            } else if (work.NumOfPeak == 3) {
                third = {p, h[p]};
            }
        }
        if (p >= 2 && work.NumOfPeak == 1 && !valleyFound && h[p - 2] >= h[p - 1] && h[p - 1] >= h[p] &&
            h[p + 1] >= h[p] && h[p + 2] >= h[p + 1]) {
            work.ValleyLevel = p;
            valleyFound = true;
        }
        if (h[p] > work.nMaxHistValue) {
            work.nMaxHistValue = h[p];
            work.nMaxHistIndex = p;
        }
    }
    if (h[1] > h[0] && h[1] > h[2] && h[1] > 100) {
        ++work.NumOfPeak;
        all.push_back({1, h[1]});
        if (work.NumOfPeak == 2 || work.NumOfPeak == 3) {
            work.SecondPeakLevel = work.FirstPeakLevel;
            work.SecondPeakNum = work.FirstPeakNum;
            work.FirstPeakLevel = 1;
            work.FirstPeakNum = h[1];
            work.ValleyLevel = 0;
        }
    }
}

// Smooths bins 2..252 twice, and on to 255 when the most frequent level is a white that
// clipped (nothing lies past 255), then scans the peaks.
void FindPeaks(int32_t* h, BlankPageWork& work, Peak& third, std::vector<Peak>& all)
{
    const int32_t last = std::max_element(h, h + 256) - h >= 254 ? 255 : 252;
    h[256] = h[257] = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 2; i <= last; ++i) h[i] = (h[i - 2] + h[i - 1] + h[i] + h[i + 1] + h[i + 2]) / 5;
    h[256] = -1;
    h[257] = -2;
    ScanPeaks(h, work, third, all);
}

// Three peaks of which the first two both belong to the backing become two.
void MergeThreePeaks(BlankPageWork& work, const Peak& third)
{
    if (work.NumOfPeak != 3) return;
    const int32_t first = work.FirstPeakLevel, second = work.SecondPeakLevel;
    bool merge = false;
    if (work.backingColour == 0) {
        const int32_t ratio = work.SecondPeakNum ? std::abs(work.FirstPeakNum - work.SecondPeakNum) / work.SecondPeakNum
                                                 : 0;
        merge = (first <= 39 && second <= 39 && ratio > 5) || (first <= 19 && second <= 19);
    } else if (work.backingColour == 255) {
        merge = first > 128 && second > 128;
    }
    if (!merge) return;
    work.ValleyLevel = second + 20;
    if (work.FirstPeakNum <= work.SecondPeakNum) {
        work.FirstPeakLevel = second;
        work.FirstPeakNum = work.SecondPeakNum;
    }
    work.SecondPeakLevel = third.level;
    work.SecondPeakNum = third.num;
    work.NumOfPeak = 2;
}

// Keeps the rows above the band of the spike level that ends the thumbnail. The band is
// read down the first column only: when it would take half the rows or more, it is the page
// (plain paper of one level beside a mark that reaches that column), not a band ending it.
void TrimSpikeRows(BlankPageWork& work, int32_t spike)
{
    if (spike == 255) return;
    for (int32_t r = work.nThumbHeight - 1; r >= 0; --r) {
        if (work.pThumb[int64_t(r) * work.nThumbWidth] != spike) {
            if (r - 1 >= work.nThumbHeight / 2) work.nThumbHeight = r - 1;
            return;
        }
    }
}

// Peaks that hold at least a fiftieth of the main peak's samples: a shadow's gradient or
// grain makes peaks of a few samples, which are no area of a tone of their own.
int32_t TonePeaks(const std::vector<Peak>& peaks)
{
    int32_t most = 0, n = 0;
    for (const Peak& p : peaks) most = std::max(most, p.num);
    for (const Peak& p : peaks) n += int64_t(p.num) * 50 >= most;
    return n;
}

// Three or more peaks: a striped or mottled backing, or show-through beside the paper. The
// main peak is the paper; the backing is the peak on the far side of it that agrees with
// the backing setting, and the valley lies before the paper's nearest neighbour on that
// side, so every other peak falls on the backing's side of it.
BlankPageWork::MainPeakLevels MainPeakAsPaper(const BlankPageWork& work, const int32_t* h,
                                              const std::vector<Peak>& peaks)
{
    BlankPageWork::MainPeakLevels out;
    const auto main = std::max_element(peaks.begin(), peaks.end(),
                                       [](const Peak& a, const Peak& b) { return a.num < b.num; });
    if (main == peaks.end()) return out;
    const int32_t paper = main->level;
    bool below = false, above = false;
    for (const Peak& p : peaks) {
        below = below || p.level < paper;
        above = above || p.level > paper;
    }
    const bool whiteBacking = work.backingColour >= 128;
    const bool side = above && (!below || whiteBacking);  // true: the backing lies above the paper
    int32_t near = -1, back = -1;
    for (const Peak& p : peaks) {
        if (p.level == paper || (p.level > paper) != side) continue;
        if (near < 0 || std::abs(p.level - paper) < std::abs(near - paper)) near = p.level;
        if (back < 0 || (whiteBacking ? p.level > back : p.level < back)) back = p.level;
    }
    if (near < 0) return out;
    const int32_t lo = std::min(paper, near), hi = std::max(paper, near);
    int32_t valley = lo + 1;
    for (int32_t i = lo + 1; i < hi; ++i)
        if (h[i] < h[valley]) valley = i;
    out = {true, paper, back, valley};
    return out;
}

// White paper that clipped beside a gray backing: the nominal black or white level is no
// backing, so the gray stayed on the paper's side of the valley (a black setting) or
// disagreed with the setting (a white one), the backing was never painted out and the
// sheet's edges read as marks. A tone of at least 1 % of the samples below the paper,
// agreeing with the setting and not black, is the backing; the valley lies halfway up.
void SaturatedBackingTone(const int32_t* h, int64_t size, BlankPageWork& work)
{
    const int32_t* most = std::max_element(h + 1, h + 235);
    const int32_t level = int32_t(most - h);
    const bool agrees = work.backingColour >= 128 ? level > 127 : level <= 127 && level >= 40;
    if (!agrees || int64_t(*most) * 100 < size) return;
    work.FirstPeakLevel = level;
    work.ValleyLevel = (level + 255) / 2;
}

void SetPaper(BlankPageWork& work, bool paperIsFirst, bool permit)
{
    work.PaperLevel = paperIsFirst ? work.FirstPeakLevel : work.SecondPeakLevel;
    work.BackLevel = paperIsFirst ? work.SecondPeakLevel : work.FirstPeakLevel;
    work.WhiteningPermitted = permit;
}

// Paper and backing from the thumbnail's centre column: the backing shows above and
// below the paper as rows on its side of the valley.
void ChooseByCentreProfile(BlankPageWork& work)
{
    if (work.ValleyLevel == 0) work.ValleyLevel = (work.FirstPeakLevel + work.SecondPeakLevel) >> 1;
    if (work.ValleyLevel <= 34 && work.FirstPeakLevel <= 19) work.ValleyLevel += 10;
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight, valley = work.ValleyLevel;
    const int32_t c1 = Clamp(w / 2 + 10, 0, w - 1), c2 = Clamp(w / 2 + 20, 0, w - 1);
    auto at = [&](int32_t r, int32_t c) { return int32_t(work.pThumb[int64_t(r) * w + c]); };
    auto darkRow = [&](int32_t r) { return at(Clamp(r, 0, h - 1), c1) < valley; };
    int32_t dark = 0, light = 0, transitions = 0, crossings = 0;
    for (int32_t r = 0; r < h; ++r) {
        darkRow(r) ? ++dark : ++light;
        if (r == 0) continue;
        if (darkRow(r) != darkRow(r - 1)) ++transitions;
        const int32_t a = at(r, c2), b = at(r - 1, c2);
        if ((a > valley && b < valley) || (a < valley && b > valley)) ++crossings;
    }
    int32_t centreDark = 0;
    for (int32_t r = h / 4; r < h - h / 4; ++r) centreDark += darkRow(r);
    // The rows between the column's two end runs are of the other level, but for a mark
    // crossing them (a stamp's ring and letters): at most a quarter of them, in both columns.
    auto oneRunBetweenEnds = [&](int32_t c) {
        auto isDark = [&](int32_t r) { return at(r, c) < valley; };
        int32_t top = 0, bottom = h - 1;
        while (top < h && isDark(top) == isDark(0)) ++top;
        while (bottom >= 0 && isDark(bottom) == isDark(h - 1)) --bottom;
        if (top > bottom) return false;
        int32_t marks = 0;
        for (int32_t r = top; r <= bottom; ++r) marks += isDark(r) == isDark(0);
        return bottom - top + 1 - marks > 20 && marks * 4 <= bottom - top + 1;
    };
    bool endsDark = true, endsLight = true;
    for (int32_t r : {0, 1, 2, h - 3, h - 2, h - 1}) {
        endsDark = endsDark && darkRow(r);
        endsLight = endsLight && !darkRow(r);
    }
    const int32_t first = work.FirstPeakLevel, bg = work.backingColour;
    // Whether most of the page shows the dark level: one column read a rule that ran along
    // it as dark paper, and the paper was painted out.
    auto mostlyDark = [&] {
        int64_t darkSamples = 0;
        for (int64_t j = 0; j < int64_t(w) * h; ++j) darkSamples += work.pThumb[j] < valley;
        return 2 * darkSamples > int64_t(w) * h;
    };
    if (work.IsSaturated) {
        // The paper of a two-level page is the level most of it shows.
        SetPaper(work, mostlyDark(), true);
    } else if (endsDark) {
        if ((transitions == 2 && light > 20 && crossings == 2) || (first <= 49 && bg == 0) ||
            (first > 140 && bg == 255) || (oneRunBetweenEnds(c1) && oneRunBetweenEnds(c2)))
            SetPaper(work, false, true);
        else
            SetPaper(work, true, false);
    } else if (endsLight) {
        // Dark paper on a light backing holds the column's middle half: a light backing's cast
        // shadow makes dark rows at both ends of the column, and a tall letter or a rule across
        // it a run of more than 20.
        const bool middleDark = centreDark * 2 > h - 2 * (h / 4);
        if (transitions == 2 && dark > 20 && crossings == 2 && middleDark)
            SetPaper(work, true, true);
        else if (first > 140 && bg == 255)
            SetPaper(work, (dark > 19 || dark >= light) && middleDark, true);
        else
            SetPaper(work, false, false);
    } else {
        // The column shows one level at one end and the other at the other: the paper is the
        // level most of the page shows, not most of the column (a rule from one edge along it).
        SetPaper(work, mostlyDark(), true);
    }
    work.NumOfPeak = 2;
}

}  // namespace

int32_t HistogramLevels(BlankPageWork& work)
{
    const int64_t size = int64_t(work.nThumbWidth) * work.nThumbHeight;
    MDBG(1, "", "", "[%s:%d] in , nSize= %d\n", VeltroSourceName(__FILE__), __LINE__, int(size));
    int32_t h[kBins] = {};
    for (int64_t i = 0; i + 1 < size; ++i) ++h[work.pThumb[i]];
    int64_t extreme = h[0] + h[1] + h[2];
    for (int i = 240; i < 256; ++i) extreme += h[i];
    MDBG(1, "", "", "[%s:%d] in , NumberOfExtreme= %d\n", VeltroSourceName(__FILE__), __LINE__, int(extreme));

    if (double(extreme) > 0.8 * double(size) || (size < 10 * int64_t(h[255]) && h[254] > 9)) {
        work.IsSaturated = true;
        MDBG(kDebugTrace, "", "", "Peak = %ld\t\n", 2L);
        work.FirstPeakLevel = 0;
        work.SecondPeakLevel = 255;
        work.ValleyLevel = work.backingColour >= 128 ? 250 : 20;
        work.nMaxHistIndex = 0;
        SaturatedBackingTone(h, size, work);
        ChooseByCentreProfile(work);
        return kStageGoOn;
    }

    int32_t raw[kBins];
    std::copy(h, h + kBins, raw);
    int32_t spike = CleanHistogram(h);
    Peak third;
    std::vector<Peak> peaks;
    FindPeaks(h, work, third, peaks);
    if (work.NumOfPeak == 0 && spike != 255) {
        // The page is made of a few exact levels (each a spike): those are its peaks.
        std::copy(raw, raw + kBins, h);
        spike = 255;
        FindPeaks(h, work, third, peaks);
    }
    // Levels spread over the whole range without any peak: no paper shows, only content.
    if (work.NumOfPeak == 0) return kBlankNotBlank;
    MergeThreePeaks(work, third);
    MDBG(1, "", "", "[%s:%d] in , FirstPeakLevel= %d, SecondPeakLevel= %d, ValleyLevel= %d, NumOfPeak= %d\n",
         VeltroSourceName(__FILE__), __LINE__, work.FirstPeakLevel, work.SecondPeakLevel, work.ValleyLevel,
         work.NumOfPeak);
    work.PaperLevel = work.NumOfPeak == 1 ? work.FirstPeakLevel : 0;

    TrimSpikeRows(work, spike);
    if (work.nThumbHeight <= 0) return SS_UNKNOWNFAIL;
    if (h[0] > (work.nMaxHistValue >> 1)) {
        ++work.NumOfPeak;
        work.SecondPeakLevel = work.FirstPeakLevel;
        work.FirstPeakLevel = 0;
        work.ValleyLevel = 0;
        peaks.push_back({0, h[0]});
    }
    MDBG(kDebugTrace, "", "", "Peak = %ld\t\n", long(work.NumOfPeak));
    work.TonePeaks = TonePeaks(peaks);
    // Paper of one exact level, flattened as a spike, outnumbers every peak: the peaks are
    // its marks.
    int32_t mostPeak = 0;
    for (const Peak& p : peaks) mostPeak = std::max(mostPeak, p.num);
    const bool spikePaper = spike != 255 && raw[spike] > mostPeak;
    if (work.NumOfPeak >= 3 && !spikePaper) work.MainPeak = MainPeakAsPaper(work, h, peaks);
    if (spikePaper) {
        // It is the paper, with one, two or more peaks of marks on it: no backing to paint
        // out with everything but one kind of mark.
        work.PaperLevel = spike;
    } else if (work.NumOfPeak == 2) {
        ChooseByCentreProfile(work);
    } else if (spike != 255 && work.NumOfPeak == 1 && std::abs(work.FirstPeakLevel - spike) > 20) {
        work.BackLevel = spike;
        work.PaperLevel = work.FirstPeakLevel;
        work.ValleyLevel = spike < work.FirstPeakLevel ? spike + 1 : spike - 1;
        const int32_t paper = work.FirstPeakLevel;
        work.FirstPeakLevel = paper < spike ? paper : spike;
        work.SecondPeakLevel = paper < spike ? spike : paper;
        work.WhiteningPermitted = true;
    }
    return kStageGoOn;
}
