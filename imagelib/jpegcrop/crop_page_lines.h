// The lines of a page to be cropped by content range, read from its top: a raster is
// addressed in place, JFIF streams are decoded one strip of at most 128 lines at a time,
// so that a page of any length needs only one strip in memory. A page may be one stream
// or raster, or the list of a crop job's blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct PageFormat {
    bool jpeg;          // the segments are JFIF streams
    int32_t bits;       // 8, 24 or 32 (JFIF: 8 or 24)
    int32_t channelSeq;
    int32_t width;
    int32_t stride;     // raster line distance (JFIF: bytes per pixel x width)
};

struct PageSegment {
    const uint8_t* data;
    uint64_t size;      // JFIF stream length
    int32_t lines;
};

class PageLines {
public:
    PageLines(const PageFormat& format, std::vector<PageSegment> segments);
    ~PageLines();
    PageLines(const PageLines&) = delete;
    PageLines& operator=(const PageLines&) = delete;

    // The next run of at most max lines, *lines pointing at the first, stride() apart;
    // 0 at the page's end or on failure (failure() then below 1).
    int32_t next(int32_t max, const uint8_t** lines);
    // Passes over n lines; whole segments not yet entered are passed without decoding.
    bool skip(int32_t n);
    int32_t stride() const { return format_.stride; }
    int32_t failure() const { return failure_; }

private:
    bool enterSegment();
    bool decodeStrip();
    void closeDecoder();

    PageFormat format_;
    std::vector<PageSegment> segments_;
    size_t segment_ = 0;
    int32_t lineInSegment_ = 0;   // next line of the current segment
    bool entered_ = false;
    int32_t decoder_ = 0;          // codec id of the current JFIF segment
    int32_t decodedFrom_ = 0, decodedTo_ = 0;  // segment lines held in strip_
    uint8_t* strip_ = nullptr;
    int32_t failure_ = 1;
};
