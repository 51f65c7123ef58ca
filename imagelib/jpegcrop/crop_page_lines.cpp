// This file reads a page's lines from its top for the content-range crop: rasters in
// place, JFIF segments strip by strip through the codec's decoding jobs.
#include "imagelib/jpegcrop/crop_page_lines.h"

#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <utility>

namespace {
// Sizes the strip buffer and caps each decode, so the two cannot disagree: at a stride of 300 the
// buffer takes 38400 bytes.
constexpr int32_t kStripLines = 128;
}

// The segments' data is pointed at, not copied, and must outlive this object. No stream is opened
// before its first line is needed.
PageLines::PageLines(const PageFormat& format, std::vector<PageSegment> segments)
    : format_(format), segments_(std::move(segments))
{
}

PageLines::~PageLines()
{
    closeDecoder();
    jpgFree(strip_);
}

// Id 0 stands for no open job, so repeated calls do nothing.
void PageLines::closeDecoder()
{
    if (decoder_) KZJPGResetJpeg(&decoder_);
    decoder_ = 0;
}

bool PageLines::enterSegment()
{
    entered_ = true;
    decodedFrom_ = decodedTo_ = 0;
    if (!format_.jpeg) return true;
    // One buffer serves all JFIF segments, as they share the page's stride.
    if (!strip_) {
        strip_ = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(kStripLines) * uint64_t(format_.stride)));
        if (!strip_) return failure_ = JPGMsg_Memory, false;
    }
    const PageSegment& s = segments_[segment_];
    int64_t bits = 0, width = 0, height = 0;
    const JpgHeaderFacts facts{&bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    const int32_t r = KZJPGWriteJFIF(&decoder_, s.data, uint32_t(s.size), 0, facts);
    if (r != JPGMsg_Ok) return failure_ = r, false;
    // Bits and width must match the page because the strip buffer is laid out by its stride. A
    // taller stream is accepted: a segment of 200 lines may have a header saying 208.
    if (bits != format_.bits || width != format_.width || height < s.lines) return failure_ = JPGMsg_DamagedHeader, false;
    return true;
}

// Strips follow on from decodedTo_: a segment of 200 lines decodes as 0 to 127, then 128 to 199.
// Each strip overwrites the last.
bool PageLines::decodeStrip()
{
    const PageSegment& s = segments_[segment_];
    const int32_t from = decodedTo_;
    const int32_t n = s.lines - from < kStripLines ? s.lines - from : kStripLines;
    const int32_t r = KZJPGJpegDecoderStrip(&decoder_, strip_, format_.bits, format_.bits == 8 ? 0 : 1, from, n,
                                            format_.stride);
    if (r != JPGMsg_Ok) {
        closeDecoder();  // a strip short of memory leaves the job to its owner
        return failure_ = r, false;
    }
    if (from + n >= s.lines) decoder_ = 0;  // the codec released the finished job
    decodedFrom_ = from;
    decodedTo_ = from + n;
    return true;
}

// A run also ends at a strip's or segment's end, so callers must loop until 0. For JFIF the
// returned pointer holds only until a later call decodes another strip.
int32_t PageLines::next(int32_t max, const uint8_t** lines)
{
    // A loop, so that segments without lines are passed too.
    while (segment_ < segments_.size() && lineInSegment_ >= segments_[segment_].lines) {
        closeDecoder();
        ++segment_, lineInSegment_ = 0, entered_ = false;
    }
    // A failure is final: every later call returns 0.
    if (segment_ >= segments_.size() || failure_ < 1 || max < 1) return 0;
    if (!entered_ && !enterSegment()) return 0;
    const PageSegment& s = segments_[segment_];
    int32_t n;
    if (format_.jpeg) {
        while (lineInSegment_ >= decodedTo_)
            if (!decodeStrip()) return 0;
        *lines = strip_ + size_t(lineInSegment_ - decodedFrom_) * size_t(format_.stride);
        n = decodedTo_ - lineInSegment_;
    } else {
        *lines = s.data + size_t(lineInSegment_) * size_t(format_.stride);
        n = s.lines - lineInSegment_;
    }
    if (n > max) n = max;
    lineInSegment_ += n;
    return n;
}

bool PageLines::skip(int32_t n)
{
    while (n > 0) {
        // Skipping 130 lines of two 100-line JFIF segments passes the first unopened, then decodes
        // in the second and drops 30 lines.
        if (segment_ < segments_.size() && !entered_ && segments_[segment_].lines - lineInSegment_ <= n) {
            n -= segments_[segment_].lines - lineInSegment_;
            ++segment_, lineInSegment_ = 0;
            continue;
        }
        if (segment_ < segments_.size() && !format_.jpeg) {
            entered_ = true;
            lineInSegment_ += n;
            return true;
        }
        const uint8_t* dropped;
        const int32_t got = next(n, &dropped);
        // False means that the page ended early or decoding failed; failure() tells which.
        if (got == 0) return false;
        n -= got;
    }
    return true;
}
