// White and black corner areas of the work image (traced only).
#include "imagelib/cleanup/gray_quality_steps.h"
#include "imagelib/services/logger.h"

namespace {

// Measures how far a run of white or black pixels reaches from each page corner along its two
// edges. CutCorner and CutCornerBlack both go through MeasureCorners, with value 255 and with
// value 0 plus a check of the area. The work image has one byte per pixel and rows of w bytes. The
// eight numbers in corners are height then width for top left, top right, bottom left and bottom
// right, and the returned mask has bit i set for each corner measured.
struct Corner {
    uint64_t row, column;  // the corner pixel
    int64_t dy, dx;        // direction into the page
};

// The step is signed, so -w walks up a column and -1 walks left. The limit is tested before the
// pixel is read, which keeps a run that fills the whole edge inside the page.
uint64_t Run(const uint8_t* work, uint64_t start, int64_t step, uint64_t limit, uint8_t value)
{
    uint64_t n = 0;
    while (n < limit && work[start + int64_t(n) * step] == value) ++n;
    return n;
}

// Measures each corner whose pixel has the value; a corner other than A must also be
// more than a third that value over its rectangle when `share` is set.
int MeasureCorners(const uint8_t* work, uint64_t* corners, uint64_t h, uint64_t w, uint8_t value, bool share)
{
    if (!work || !corners || h == 0 || w == 0) return 0;
    const Corner all[4] = {{0, 0, 1, 1}, {0, w - 1, 1, -1}, {h - 1, 0, -1, 1}, {h - 1, w - 1, -1, -1}};
    bool any = false;
    for (const Corner& c : all) any = any || work[c.row * w + c.column] == value;
    // When no corner pixel matches, the eight numbers are cleared and no run is measured.
    if (!any) {
        for (int i = 0; i < 8; ++i) corners[i] = 0;
        return 0;
    }
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        const Corner& c = all[i];
        const uint64_t at = c.row * w + c.column;
        if (work[at] != value) {
            if (!share) corners[2 * i] = corners[2 * i + 1] = 0;
            continue;
        }
        MDBG(9, "", kGrayTrace2, "[%s:%d] Corner %c:\n", GRAY_HERE, 'A' + i);
        const uint64_t height = Run(work, at, c.dy * int64_t(w), h, value);
        const uint64_t width = Run(work, at, c.dx, w, value);
        if (share && i > 0) {
            uint64_t hits = 0;
            for (uint64_t y = 0; y < height; ++y)
                for (uint64_t x = 0; x < width; ++x)
                    hits += work[at + int64_t(y) * c.dy * int64_t(w) + int64_t(x) * c.dx] == value;
            // The division is whole: a 10 x 10 rectangle gives 33, so 33 hits are refused and 34
            // pass.
            if (hits <= height * width / 3) continue;
        }
        corners[2 * i] = height;
        corners[2 * i + 1] = width;
        // Corners A and D together give 1 + 8 = 9.
        found |= 1 << i;
    }
    for (int part = 0; part < 2; ++part)
        MDBG(9, "", "", "Corner[0][%d]= %ld\tCorner[1][%d]= %ld\tCorner[2][%d]= %ld\tCorner[3][%d]= %ld\n", part,
             long(corners[part]), part, long(corners[2 + part]), part, long(corners[4 + part]), part,
             long(corners[6 + part]));
    return found;
}

}  // namespace

int CutCorner(const uint8_t* work, uint64_t* corners, uint64_t h, uint64_t w)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    int found = MeasureCorners(work, corners, h, w, 255, false);
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out(return sum= %d)\n", VELTRO_HERE, found);
    return found;
}

int CutCornerBlack(const uint8_t* work, uint64_t* corners, uint64_t h, uint64_t w)
{
    MDBG(3, "", kGrayTrace2, "->[%s:%d] %s in\n", VELTRO_HERE);
    int found = MeasureCorners(work, corners, h, w, 0, true);
    MDBG(3, "", kGrayTrace2, "<-[%s:%d] %s out(return sum= %d) \n", VELTRO_HERE, found);
    return found;
}
