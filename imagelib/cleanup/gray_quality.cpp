// PhotoGray: the gray-quality flow. The page is measured on a work image, a decision
// tree over its histogram picks a case, and the case's tone table maps pIn into pOut;
// later passes of a two-table case run on pOut, so a separate pIn is never written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

// Counts each call of PhotoGray, refused and too-small pages included, because the increment comes
// before the argument checks.
int32_t gPageCount = 0;

constexpr uint64_t kLeastWorkPixels = 15;  // the bottom-band test reads 15 pixels back

void Dump(const uint8_t* image, uint64_t w, uint64_t h, const char* prefix, int page)
{
    // The debug image call takes 32-bit sizes, so an image with a larger side is not dumped; the
    // casts below would otherwise change its dimensions.
    if (w > uint64_t(INT32_MAX) || h > uint64_t(INT32_MAX)) return;
    char name[64];
    std::snprintf(name, sizeof name, "%s_%d.tif", prefix, page);
    MDBG_IMG(0, image, int32_t(w), int32_t(h), int32_t(w), 2, 200, 200, name);
}

class GrayQualityRun {
public:
    // Borrows the three buffers and frees none of them. table_ and nr_ hold nothing usable until
    // Decide has run Initial, so Decide has to be the first call.
    GrayQualityRun(uint8_t* out, const uint8_t* in, uint64_t size, uint8_t* work, uint64_t w, uint64_t h,
                   int32_t resolutionOption, int32_t displacement)
        : out_(out), in_(in), size_(size), work_(work), w_(w), h_(h), resolution_(resolutionOption),
          displacement_(displacement)
    {
    }

    // First analysis and the decision tree; the case label, or nullptr after an abort.
    const char* Decide()
    {
        // Option 0 also whitens the uniform bottom rows inside work_, so every later look at the
        // work image sees them as 255.
        Initial(table_, nr_, work_, w_, h_, lv_, 0);
        LogLevels();
        const int T = lv_.top, H = lv_.top_highlight;
        // Equality means that the strongest level of all is itself 174 or above. Otherwise the
        // highlight peak is weighed against the overall one: with nr_[T] = 1000, a count of 250 at
        // H goes to FamilyC and 249 to FamilyA.
        if (T == H) return FamilyB();
        if (nr_[H] >= nr_[T] / 4) return FamilyC();
        return FamilyA();
    }

    bool Mapped() const { return mapped_; }

private:
    // Not the number of white pixels: Initial leaves level 255 out of the count and then fills
    // this slot with half of the smoothed count of level 254.
    uint64_t W() const { return nr_[255]; }
    int Span() const { return int(lv_.LevelEnd) - int(lv_.LevelBeg); }

    // The table applied to the page: from pIn the first time, then on pOut itself.
    void Apply(uint8_t option)
    {
        // The first call reads the source page and later ones read the output, so successive
        // tables are chained. mapped_ may change only after the call, since it selects the input.
        FinalColor(out_, mapped_ ? out_ : in_, work_, table_, int64_t(size_), int64_t(w_ * h_), option);
        mapped_ = true;
    }
    void Map() { Apply(1); }
    void PreMap() { Apply(0); }
    // Rewrites table_ as the identity and nr_ from the work image. lv_ is not reset, so the level
    // range found earlier enters the new scan.
    void Reanalyse() { Initial(table_, nr_, work_, w_, h_, lv_, 1); }
    void AutoLevel(int option)
    {
        // Passes both pairs of peaks: OriTop and OriTopHigh as the last Initial found them, top
        // and top_highlight as Lift may have moved them since.
        auto_level(w_ * h_, table_, nr_, lv_.OriTop, lv_.OriTopHigh, lv_.top, lv_.top_highlight, option, displacement_);
    }
    void Lift(int point, uint8_t option)
    {
        // The histogram is handed over writable along with the table, so the peaks are searched
        // again afterwards. Locals such as T and H that a caller read before a Lift keep the old
        // levels.
        highlight_up(table_, nr_, point, option);
        FindMax(nr_, &lv_.top, &lv_.top_highlight);
    }
    int Word() { return CheckWord(work_, w_, h_, lv_.insert_h, lv_.top_highlight, resolution_); }
    int Mark()
    {
        // A result of 0 means that no point was found and both marks are 0; otherwise exactly one
        // of markLow_ and markTop_ is 1.
        int p = MarkOnIt(nr_, &markLow_, &markTop_, &whiteMark_, lv_.top_highlight, lv_.top);
        MDBG(8, "", kGrayTrace1, "[%s:%d] MarkLow=%d,MarkTop=%d,WhiteMark=%d,Point=%d\n", GRAY_HERE, markLow_,
             markTop_, whiteMark_, p);
        return p;
    }
    void Sums(uint64_t& tmp, uint64_t& tmp2)
    {
        ScaleSum(nr_, &tmp, &tmp2);
        MDBG(8, "", kGrayTrace1, "[%s:%d] tmp=%d,tmp2=%d\n", GRAY_HERE, int(tmp), int(tmp2));
    }
    void LogLevels()
    {
        MDBG(8, "", kGrayTrace1, "[%s:%d] top=%d,top_highlight=%d,LevelBeg=%d,LevelEnd=%d,OriTopHigh=%d,OriTop=%d\n",
             GRAY_HERE, lv_.top, lv_.top_highlight, lv_.LevelBeg, lv_.LevelEnd, lv_.OriTopHigh, lv_.OriTop);
    }
    void LogOption(int option) { MDBG(8, "", kGrayTrace1, "[%s:%d] option=%d\n", GRAY_HERE, option); }

    // Second table of a two-table case: the first is applied, the unchanged work image
    // analysed again, and the option chosen from the dark share.
    template <typename Choose>
    void SecondTable(Choose choose)
    {
        // Must come before Reanalyse, which resets table_ to the identity; the first table would
        // be lost unapplied. The second table is only built here, and the caller's Map applies it
        // on top of the first.
        PreMap();
        Reanalyse();
        uint64_t tmp, tmp2;
        Sums(tmp, tmp2);
        LogLevels();
        const int option = choose(tmp, tmp2);
        LogOption(option);
        AutoLevel(option);
    }

    int RightOfHill(int T) const
    {
        // Walks from the peak towards white until the count falls under an eighth of the peak or a
        // level lies below both of its next two. With 800 at T, the first level holding 99 ends
        // the hill. Stopping at 253 keeps c + 2 inside the histogram.
        if (T >= 254) return 254;
        for (int c = T; c <= 253; ++c) {
            if (c != T && nr_[c] < nr_[T] / 8) return c;
            if (nr_[c] < nr_[c + 1] && nr_[c] < nr_[c + 2]) return c;
        }
        return 254;
    }
    int LeftOfHill(int T) const
    {
        // Mirror of RightOfHill towards black; the loop ends at 2 so that c - 2 stays at 0 or
        // more.
        if (T <= 1) return 1;
        for (int c = T; c >= 2; --c) {
            if (c != T && nr_[c] < nr_[T] / 8) return c;
            if (nr_[c] < nr_[c - 1] && nr_[c] < nr_[c - 2]) return c;
        }
        return 1;
    }

    const char* FamilyB()
    {
        const int T = lv_.top;
        const int span = Span();
        if (nr_[T] / 2 < W()) {
            const int c = Word();
            MDBG(8, "", kGrayTrace1, "[%s:%d] CheckWord return value=\n", GRAY_HERE);
            if (c == -1) return nullptr;
            if (c == 1) {
                uint64_t tmp, tmp2;
                Sums(tmp, tmp2);
                const int option = 10 * tmp > tmp2 ? 2 : (100 * tmp > 3 * tmp2 || tmp == 0) ? 1 : 0;
                LogOption(option);
                AutoLevel(option);
            }
            Map();
            return "B1";
        }
        const int R = RightOfHill(T), L = LeftOfHill(T);
        MDBG(8, "", kGrayTrace1, "[%s:%d] LeftofHill=%d RightofHill=%d\n", GRAY_HERE, L, R);
        // Taken when the hill covers at least half of the range and the range has at least 128
        // levels. L = 150, R = 250 and span = 180 pass, since 100 is not below 90.
        if (!(R - L < span / 2 || span + 1 < 128)) {
            AutoLevel(0);
            SecondTable([](uint64_t tmp, uint64_t tmp2) { return double(tmp) > 0.03 * double(tmp2) ? 2 : 0; });
            Map();
            return "B21";
        }
        int P = Mark();
        if (P != 0) {
            // A point with few pixels compared with the white end is moved halfway to 255: 230
            // becomes (230 + 255) / 2 = 242.
            if (nr_[P] < 3 * W()) P = (P + 255) / 2;
            // Comes before Word because the text check takes the highlight peak that Lift has just
            // updated.
            Lift(P, 0);
            const int c = Word();
            MDBG(8, "", kGrayTrace1, "[%s:%d] Return of CheckWord=%d\n", GRAY_HERE, c);
            if (c == -1) return nullptr;
            if (c == 0) {
                Map();
                return "B221a";
            }
            AutoLevel(1);
            SecondTable([](uint64_t tmp, uint64_t tmp2) { return 10 * tmp > tmp2 ? 2 : 100 * tmp > 3 * tmp2 ? 1 : 0; });
            Map();
            return "B221b";
        }
        if (nr_[T] < 10 * W()) {
            const int c = Word();
            MDBG(8, "", kGrayTrace1, "[%s:%d] Return of CheckWord=%d\n", GRAY_HERE, c);
            if (c == -1) return nullptr;
            // Called directly and not through Lift: this case goes straight on to Map, which reads
            // the table and not the peaks.
            if (c == 0) highlight_up(table_, nr_, lv_.top_highlight, 0);
            if (c == 1) {
                const int option = span < 128 ? 1 : 0;
                LogOption(option);
                AutoLevel(option);
            }
            Map();
            return "B222A";
        }
        const int H = lv_.top_highlight;
        // Finds the strongest level at least 10 above H, the lower one on a tie. If none is
        // populated idx stays 0, and the later test idx >= H + 15 then fails.
        int idx = 0;
        for (int i = H + 10; i <= 254; ++i)
            if (nr_[i] != 0 && (idx == 0 || nr_[i] > nr_[idx])) idx = i;
        // Subtracts the smaller count from the larger because the counts are unsigned and would
        // wrap.
        const uint64_t diff = nr_[idx] > nr_[H] ? nr_[idx] - nr_[H] : nr_[H] - nr_[idx];
        MDBG(8, "", kGrayTrace1, "[%s:%d] diff=%d (%d)\n", GRAY_HERE, int(diff), idx);
        // T equals H here, so this asks for a second peak nearly as strong as the first: with 1000
        // at the peak, 801 to 1199 passes. It must also lie 15 or more levels higher, in a range
        // of more than 190 levels.
        if (5 * diff < nr_[T] && span + 1 > 190 && idx >= H + 15) {
            AutoLevel(0);
            Map();
            return "B222B1";
        }
        // At most 200 + 25 = 225, so the byte cannot overflow. The raised level serves as the
        // point for Lift, whose FindMax then replaces it with the peak found in the changed
        // histogram.
        if (lv_.top_highlight <= 200) lv_.top_highlight = uint8_t(lv_.top_highlight + 25);
        Lift(lv_.top_highlight, 0);
        const int c = Word();
        MDBG(8, "", kGrayTrace1, "[%s:%d] Return of CheckWord=%d,top=%d,top_highlight=%d\n", GRAY_HERE, c, lv_.top,
             lv_.top_highlight);
        // Each abort in this family comes before any table is applied, so pOut is still untouched.
        // That matters when pIn and pOut are one buffer, as no second copy of the page exists.
        if (c == -1) return nullptr;
        if (c == 1) {
            AutoLevel(1);
            // Same order as in SecondTable: apply first, then analyse again, because Initial
            // overwrites the table.
            PreMap();
            Reanalyse();
            LogLevels();
            const uint64_t dark = DarkPixels();
            MDBG(8, "", kGrayTrace1, "[%s:%d] option before ScaleSum=%d\n", GRAY_HERE, int(dark));
            uint64_t tmp, tmp2;
            Sums(tmp, tmp2);
            // Above a tenth of dark counts gives 2 and above three hundredths gives 1; otherwise
            // the option is the negated number of dark pixels. With tmp2 = 10000, tmp = 500 gives
            // 1, while tmp = 200 and 40 dark pixels give -40.
            const int option = double(tmp) > 0.1 * double(tmp2) ? 2 : double(tmp) > 0.03 * double(tmp2) ? 1 : -int(dark);
            MDBG(8, "", kGrayTrace1, "[%s:%d] option after ScaleSum=%d\n", GRAY_HERE, option);
            AutoLevel(option);
        }
        Map();
        return "B222B2";
    }

    // Work pixels below 50, all but the one at row 10, column 10.
    uint64_t DarkPixels() const
    {
        uint64_t k = 0;
        for (uint64_t i = 0; i < w_ * h_; ++i) k += work_[i] < 50;
        // Both sides must exceed 10 for this index to lie in the image. The loop has already
        // counted the pixel if it is dark, so k cannot drop below 0.
        if (h_ > 10 && w_ > 10 && work_[10 * w_ + 10] < 50) --k;
        return k;
    }

    const char* FamilyC()
    {
        // Runs before the case tests because it sets markLow_ and markTop_, on which C2 and C3
        // depend.
        const int P = Mark();
        const int T = lv_.top, H = lv_.top_highlight, span = Span();
        // A close pair of peaks in a narrow range is mapped with the table as Initial left it, the
        // identity.
        if (!(H - T > 9 || span > 126)) {
            Map();
            return "C1";
        }
        if (W() > nr_[T] / 2) {
            if (span > 189) AutoLevel(2);
            Map();
            return "C1";
        }
        // P is the valley that MarkOnIt found, and is lifted with option 1; for a marked peak
        // below, the option is 0.
        if (markLow_ == 1) {
            Lift(P, 1);
            AutoLevel(0);
            Map();
            return "C2";
        }
        if (markTop_ == 1) {
            Lift(P, 0);
            AutoLevel(1);
            SecondTable([](uint64_t tmp, uint64_t tmp2) { return double(tmp) > 0.05 * double(tmp2) ? 2 : 0; });
            Map();
            return "C3";
        }
        // Reached when no point was marked. Without a wide range and a highlight peak of at least
        // 201 the table is built with no lift; otherwise H itself is the point to lift.
        if (span < 171 || H < 201) {
            AutoLevel(0);
            Map();
            return "C5";
        }
        Lift(H, 0);
        AutoLevel(0);
        Map();
        return "C4";
    }

    const char* FamilyA()
    {
        const int T = lv_.top, H = lv_.top_highlight, span = Span();
        if ((W() <= nr_[T] / 2 && nr_[H] >= nr_[T] / 16) || H > 199) {
            // Without a marked point the lift is skipped, and only the label tells the two cases
            // apart.
            const int P = Mark();
            if (P != 0) Lift(P, 0);
            AutoLevel(0);
            Map();
            return P != 0 ? "A21" : "A22";
        }
        // A span of 190 or more takes option 2 and 158 to 189 takes option 0; a narrower one keeps
        // the identity table.
        if (span >= 190) AutoLevel(2);
        else if (span > 157) AutoLevel(0);
        Map();
        return "A1";
    }

    uint8_t* out_;
    const uint8_t* in_;
    uint64_t size_;
    // Owned by PhotoGray, which frees it right after Decide, so nothing that reads it may be
    // called later.
    uint8_t* work_;
    uint64_t w_, h_;
    int32_t resolution_, displacement_;
    uint8_t table_[256];
    uint64_t nr_[256];
    GrayLevels lv_;
    int32_t markLow_ = 0, markTop_ = 0, whiteMark_ = 0;
    bool mapped_ = false;
};

void CopyPage(uint8_t* out, const uint8_t* in, uint64_t size)
{
    // memmove also copes with buffers that partly overlap; for the same buffer there is nothing to
    // do.
    if (out != in) std::memmove(out, in, size);
}

}  // namespace

int32_t PhotoGrayPageCount() { return gPageCount; }

int PhotoGray(uint8_t* pOut, const uint8_t* pIn, uint64_t width, uint64_t height)
{
    int64_t start = 0, stop = 0;
    MGetTickCount(&start);
    const int page = ++gPageCount;
    MDBG(2, "", kGrayTrace1, "Page: %d \n", page);
    MDBG(2, "", kGrayTrace1, "=>[%s:%d] %s in \n", VELTRO_HERE);
    // Every return goes through here so that the exit trace and the time are logged; the output is
    // dumped only where the flow ran as far as Decide.
    auto leave = [&](int result, bool dumpOutput) {
        MDBG(2, "", kGrayTrace1, "<=[%s:%d] %s out(return value=%d)\n", VELTRO_HERE, result);
        if (dumpOutput) Dump(pOut, width, height, "PGOutput", page);
        MGetTickCount(&stop);
        MDBG(0x80000000, "", kGrayTrace1, "[%s:%d] Time= %ld ms\n", GRAY_HERE, long(stop - start));
        return result;
    };
    uint64_t size = 0;
    // The product is checked before anything uses it, since size later bounds the copies and the
    // mapping. Nothing is written to pOut on this path.
    if (!pOut || !pIn || __builtin_mul_overflow(width, height, &size)) return leave(1, false);
    Dump(pIn, width, height, "PGInput", page);
    const WorkGeometry g = GrayWorkGeometry(width, height);
    // A work image too small for the analysis: the page is returned as it is.
    if (g.w == 0 || g.h == 0 || g.w * g.h < kLeastWorkPixels) {
        CopyPage(pOut, pIn, size);
        return leave(0, false);
    }
    const uint64_t newSize = g.w * g.h;
    const int32_t resolutionOption = (height < 1000 || width < 1000) ? -1 : 0;
    // The lower bound of 1 keeps the logarithm from going negative, so widths up to 1000 give 0. A
    // width of 2000 gives 0.693 / 0.301 = 2.3, cut to 2.
    const int32_t displacement = int32_t(std::log(std::max(1.0, double(width) / 1000.0)) / 0.301);
    MDBG(10, "", kGrayTrace1, "[%s:%d] nSize(=width*height)=%d\n", GRAY_HERE, int(size));
    MDBG(10, "", kGrayTrace1, "[%s:%d] resolution_option=%d,times=%d\n", GRAY_HERE, resolutionOption, int(g.times));
    MDBG(10, "", kGrayTrace1, "[%s:%d] times=%d,new_w=%d,new_h=%d,new_size=%d\n", GRAY_HERE, int(g.times), int(g.w),
         int(g.h), int(newSize));
    uint8_t* work = nullptr;
    // The allocator takes a 32-bit count, so a larger work image is handled like a failed
    // allocation.
    if (newSize > UINT32_MAX || !AllocByteVector(uint32_t(newSize), &work)) {
        CopyPage(pOut, pIn, size);
        return leave(1, false);
    }
    ReduceEnlarge(pIn, work, width, height, g.w, g.h, g.times);
    Dump(work, g.w, g.h, "PGReduceEnlarge", page);
    uint64_t corners[8] = {};
    // The black-corner pass runs only if the first pass found no corner. Both take the height
    // before the width.
    if (CutCorner(work, corners, g.h, g.w) == 0) CutCornerBlack(work, corners, g.h, g.w);
    // In the top and bottom tenth of the rows, levels 250 to 254 are merged into 250 while 255
    // stays. This has to precede Decide, whose histogram counts them. With 1000 rows it touches 0
    // to 99 and 900 to 999; under 10 rows, none.
    for (uint64_t k = 0; k < g.h / 10; ++k)
        for (uint64_t row : {k, g.h - 1 - k}) {
            uint8_t* r = work + row * g.w;
            for (uint64_t x = 0; x < g.w; ++x)
                if (r[x] >= 250 && r[x] <= 254) r[x] = 250;
        }
    GrayQualityRun run(pOut, pIn, size, work, g.w, g.h, resolutionOption, displacement);
    const char* label = run.Decide();
    FreeByteVector(&work);
    if (!label) {
        // No table has been applied when Decide gives up, so pIn still holds the original page
        // even if it is the same buffer as pOut.
        CopyPage(pOut, pIn, size);
        return leave(1, true);
    }
    MDBG(8, "", kGrayTrace1, "[%s:%d] Case %s\n", GRAY_HERE, label);
    if (!run.Mapped()) CopyPage(pOut, pIn, size);
    return leave(0, true);
}
