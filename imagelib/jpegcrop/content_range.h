// Content-range detection (module JPGInfoSettings): the rectangle of columns and lines
// whose pixels differ from the page's background level or from the pixel a few lines
// below them. Strips are counted one by one into per-column and per-line counters, so a
// page of any length needs only one strip in memory, with the few lines below it that
// its last lines are compared with.
#pragma once

#include <cstdint>
#include <vector>

// Counts the content pixels of one strip (lines [y0, y0 + lines) of a page of
// pageHeight lines) into columns[] and lineCounts[]. Behind the strip, image holds
// linesBelow more lines of the page, of which the first `distance` are read: a line is
// compared with the line `distance` below it wherever that line is, so a caller that
// cuts a page into strips hands each with the next strip's first `distance` lines and
// counts the same pixels as with the page in one strip. Only the page's last `distance`
// lines have none below: the background test alone counts them, whatever strip they
// come in, one of fewer lines than the distance too. levels (may be NULL) holds the
// background level of every column, set from the page's first strip (y0 0). 1 on success
// (also, doing nothing, for a strip past the page's end), -2 for bad arguments, or the
// channel-order lookup's failure.
int32_t jpgPositionHistogram(const uint8_t* image, int32_t bitsPerSample, int32_t channels, int32_t channelSeq,
                             int32_t width, int32_t pageHeight, int32_t bytesPerLine, int32_t xResolution,
                             int32_t yResolution, int32_t y0, int32_t lines, int32_t linesBelow, int32_t distance,
                             int32_t* columns, int32_t* lineCounts, int32_t* levels);

// First and end (half-open) of the indexes whose windowed sum over 2w + 1 counters
// reaches threshold; the whole range [0, n) when none does or the range is shorter than
// minLength. 1, or -2 for bad arguments (then first 0 and end n where given).
int32_t jpgGetPosition(const int32_t* counters, int32_t n, int32_t w, int32_t threshold, int32_t minLength,
                       int32_t* first, int32_t* end);

// The detection's constants for a page's resolutions.
struct ContentRangeSettings {
    int32_t halfWidth;        // window half-width, also the vertical comparison distance
    int32_t columnThreshold;  // windowed content pixels that make a column content
    int32_t lineThreshold;
    int32_t minColumns;       // shorter ranges (one inch) collapse to the whole page
    int32_t minLines;
};
ContentRangeSettings contentRangeSettings(int32_t xResolution, int32_t yResolution);

// Columns [left, right) and lines [top, bottom) of a page.
struct ContentRect {
    int32_t left, right, top, bottom;
};

// The detection over a whole page: strips handed in order from line 0, then the range.
class ContentRangeDetector {
public:
    // false when the counters cannot be allocated.
    bool start(int32_t width, int32_t height, int32_t xResolution, int32_t yResolution);
    // The strip's count lines and, behind them, the page's next `below` lines (its
    // compare distance of them are read). 1, or a result below 1 from
    // jpgPositionHistogram.
    int32_t addStrip(const uint8_t* lines, int32_t channels, int32_t channelSeq, int32_t bytesPerLine, int32_t y0,
                     int32_t count, int32_t below);
    // Lines that addStrip reads below a strip.
    int32_t linesBelowAStrip() const { return settings_.halfWidth; }
    // 1 with the range, or -2.
    int32_t finish(ContentRect* rect);

private:
    int32_t width_ = 0, height_ = 0, xRes_ = 0, yRes_ = 0;
    ContentRangeSettings settings_{};
    // Column counters, line counters and background levels, each with zero margins.
    std::vector<int32_t> words_;
    int32_t* columns() { return words_.data() + 16; }
    int32_t* lineCounts() { return words_.data() + width_ + 48; }
    int32_t* levels() { return words_.data() + width_ + height_ + 80; }
};
