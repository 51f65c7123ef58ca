// Where the content-range crop puts the lines of its range: a JFIF encoding job fed in
// chunks of 128 lines, or a packed raster in the output's channel order.
#pragma once

#include <cstdint>

// The quality byte of the content-range crop: bits 0-3 give the core quality
// 25 + 5q, bits 4-6 the sampling (0 2x1, 1 1x1, 2 1x2, 3 2x2; 4 to 7 invalid).
struct RangeQuality {
    int32_t quality;
    int32_t sampling;   // the encoder's sampling code, -1 when invalid
    int32_t mcuHeight;  // 16 for 2x2, else 8
};
RangeQuality rangeQualityOf(int64_t qualityByte);

// Output bytes per pixel of a raster output in channel-sequence code `code` from a
// source of srcBytes bytes per pixel (gray sources stay gray).
int32_t rangeOutputBytes(int32_t srcBytes, int32_t code);

class RangeOutput {
public:
    ~RangeOutput();
    // JFIF output of width x height pixels in the source's format.
    int32_t openJpeg(const RangeQuality& q, int32_t srcBits, int32_t srcSeq, int32_t width, int32_t height,
                     int32_t xRes, int32_t yRes);
    // Raster output into raster (lines stride bytes apart).
    int32_t openRaster(uint8_t* raster, int32_t stride, int32_t srcBytes, int32_t srcSeq, int32_t outBytes,
                       int32_t outSeq, int32_t width);
    // One source line, already advanced to the range's first column.
    int32_t put(const uint8_t* line);
    // The JFIF stream's length once every line is in (flushes the last chunk).
    int32_t finishJpeg(uint32_t* size);
    // Copies the finished stream to *dest (allocated with 4,000,000 spare bytes when
    // NULL) and releases the encoding job.
    int32_t readJpeg(uint8_t** dest, uint32_t size, bool* allocated);

private:
    int32_t flush();

    bool jpeg_ = false;
    int32_t encoder_ = 0;
    uint8_t* chunk_ = nullptr;
    int32_t chunkLines_ = 0, written_ = 0;
    uint32_t size_ = 0;
    uint8_t* raster_ = nullptr;
    int32_t stride_ = 0, width_ = 0, srcBytes_ = 0, outBytes_ = 0;
    int32_t srcPos_[4] = {}, outPos_[4] = {};
    bool sameFormat_ = true;
};
