// This file hands the content-range crop's lines on: to a JFIF encoding job in chunks
// of 128 lines, or into a packed raster, converting the channel order where asked.
#include "imagelib/jpegcrop/crop_range_output.h"

#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <cstring>

namespace {
constexpr int32_t kChunkLines = 128;
constexpr uint64_t kSpareBehindStream = 4000000;
}  // namespace

// Example: 0x3A has q = 10 and sampling 3, giving quality 25 + 50 = 75, code 0x30 and an MCU
// height of 16. Bit 7 is ignored.
RangeQuality rangeQualityOf(int64_t qualityByte)
{
    static const int32_t kSampling[8] = {0x20, 0x00, 0x10, 0x30, -1, -1, -1, -1};
    const int32_t s = int32_t((qualityByte >> 4) & 7);
    return {25 + 5 * int32_t(qualityByte & 15), kSampling[s], s == 3 ? 16 : 8};
}

// A code outside 1 to 5 keeps the source's size, which openRaster relies on when the output
// sequence is 0.
int32_t rangeOutputBytes(int32_t srcBytes, int32_t code)
{
    if (srcBytes == 1) return 1;
    switch (code) {
    case 1:
    case 3: return 3;
    case 2:
    case 4:
    case 5: return 4;
    default: return srcBytes;
    }
}

// The raster belongs to the caller and is not freed.
RangeOutput::~RangeOutput()
{
    if (encoder_) KZJPGResetJpeg(&encoder_);
    jpgFree(chunk_);
}

// Each line given to put() must hold width x srcBytes bytes, as chunk lines are packed. After a
// failure the destructor releases what was set up.
int32_t RangeOutput::openJpeg(const RangeQuality& q, int32_t srcBits, int32_t srcSeq, int32_t width, int32_t height,
                              int32_t xRes, int32_t yRes)
{
    jpeg_ = true;
    width_ = width;
    srcBytes_ = srcBits / 8;
    stride_ = srcBytes_ * width;
    chunk_ = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(kChunkLines) * uint64_t(stride_)));
    if (!chunk_) return JPGMsg_Memory;
    return KZJPGJpegEncoder(&encoder_, 0, q.sampling, q.quality, srcBits, srcSeq, width, height, xRes, yRes);
}

int32_t RangeOutput::openRaster(uint8_t* raster, int32_t stride, int32_t srcBytes, int32_t srcSeq, int32_t outBytes,
                                int32_t outSeq, int32_t width)
{
    raster_ = raster;
    stride_ = stride, srcBytes_ = srcBytes, outBytes_ = outBytes, width_ = width;
    // Gray, equal formats and output sequence 0 need no reordering, so put() copies whole lines.
    sameFormat_ = srcBytes == 1 || (srcSeq == outSeq && srcBytes == outBytes) || outSeq == 0;
    int32_t r = jpgGetRGBChannelSequence(srcBytes, srcSeq, srcPos_);
    if (r == JPGMsg_Ok) r = jpgGetRGBChannelSequence(outBytes, outSeq, outPos_);
    return r;
}

// Line numbers come from written_: 300 lines go out as chunks starting at 0, 128 and 256, the last
// with 44 lines. An empty chunk is no error, so finishJpeg may call this after an exact multiple
// of 128.
int32_t RangeOutput::flush()
{
    if (chunkLines_ == 0) return JPGMsg_Ok;
    const int32_t r = KZJPGWriteStrip(&encoder_, chunk_, written_, chunkLines_, stride_, &size_);
    // The id is dropped on failure, so the destructor does not reset that job.
    if (r != JPGMsg_Ok) encoder_ = 0;
    written_ += chunkLines_;
    chunkLines_ = 0;
    return r;
}

// Lines must come in order from the top, since neither branch takes a line number. The JPEG branch
// copies the line because the caller's buffer may be reused before the chunk is full.
int32_t RangeOutput::put(const uint8_t* line)
{
    if (jpeg_) {
        std::memcpy(chunk_ + size_t(chunkLines_) * size_t(stride_), line, size_t(stride_));
        return ++chunkLines_ == kChunkLines ? flush() : JPGMsg_Ok;
    }
    uint8_t* out = raster_;
    raster_ += stride_;
    if (sameFormat_) {
        std::memcpy(out, line, size_t(width_) * size_t(outBytes_));
        return JPGMsg_Ok;
    }
    for (int32_t x = 0; x < width_; ++x, line += srcBytes_, out += outBytes_) {
        // The pad byte of a four-byte pixel is set, so no output byte is left unwritten.
        if (outBytes_ == 4) out[6 - outPos_[0] - outPos_[1] - outPos_[2]] = 0;
        // Equal indexes mean the same colour on both sides: source positions 2, 1, 0 and output
        // positions 0, 1, 2 swap the outer bytes.
        out[outPos_[0]] = line[srcPos_[0]];
        out[outPos_[1]] = line[srcPos_[1]];
        out[outPos_[2]] = line[srcPos_[2]];
    }
    return JPGMsg_Ok;
}

// The size is read after the flush because writing the last chunk updates it.
int32_t RangeOutput::finishJpeg(uint32_t* size)
{
    const int32_t r = flush();
    *size = size_;
    return r;
}

// Takes the size from finishJpeg; a given *dest must hold that many bytes. *allocated stays true
// if the read fails, so the caller knows it has a block to free.
int32_t RangeOutput::readJpeg(uint8_t** dest, uint32_t size, bool* allocated)
{
    *allocated = false;
    if (!*dest) {
        *dest = static_cast<uint8_t*>(jpgAllocateRetryExt(uint64_t(size) + kSpareBehindStream));
        if (!*dest) return JPGMsg_Memory;
        *allocated = true;
    }
    return KZJPGReadJFIF(&encoder_, *dest, size);
}
