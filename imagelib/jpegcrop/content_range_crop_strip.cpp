// This file hands out a crop job's content range part by part: the range found on the
// first call, then per call the range's lines of one input block, as a JFIF stream or a
// raster, with the position kept in the job.
#include "imagelib/jpegcrop/content_range_crop.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/jpegcrop/content_range_walk.h"
#include "imagelib/jpegcrop/crop_mode.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <vector>

namespace {

// Delivers a page's range over several calls, with nNowPosOfImage in the job as the page line
// reached so far. A position of 0 or below starts a pass: JPGQVJpegCropStrip sets the whole page
// as the range, and cropStrip replaces it by the detected one if cropping is asked for. Each call
// then finds the block holding the next line, outputs lines from that block alone and moves the
// position on. At the end the position is set to the image height, and a failed call puts back the
// one it started with.
constexpr int32_t kMaxStripLines = 65520;
constexpr int32_t kKeepAtLeast = 2048;

using Result = ImageResult;

PageFormat formatOf(const JPGCrop& job, bool jpeg)
{
    return {jpeg, job.nChannels * job.nDepth, job.nChannelSeq, job.nImageWidth, job.nImageWidthStep};
}

std::vector<PageSegment> segmentsOf(const JPGCrop& job)
{
    std::vector<PageSegment> list;
    // The order of the linked blocks is the order of the page's lines from the top.
    for (const JpgImage* b = job.pFirst; b; b = b->pNext) list.push_back({b->pMemory, uint64_t(b->nImageSize), b->nLines});
    return list;
}

int32_t stripLimit(bool jpegOut, int64_t lDesStripHeight)
{
    // For JPEG a height outside 1..65520 means 65520, so there is a limit in each case. For raster
    // 0 or less gives 0, which the caller takes as no limit, and 70000 is cut to 65520.
    if (jpegOut) return lDesStripHeight >= 1 && lDesStripHeight <= kMaxStripLines ? int32_t(lDesStripHeight)
                                                                                    : kMaxStripLines;
    if (lDesStripHeight <= 0) return 0;
    return lDesStripHeight > kMaxStripLines ? kMaxStripLines : int32_t(lDesStripHeight);
}

// A raster output buffer for the strip, shortening the strip while memory is short.
uint8_t* allocateStripOutput(int32_t* lines, int64_t bytesPerLine)
{
    const CropMode& mode = jpgKZCropMode();
    const int32_t wanted = *lines;
    auto attempt = [&](bool first) -> uint8_t* {
        // Room for 16 lines more than the strip has: 2048 lines of 3000 bytes ask for 2064 * 3000
        // = 6192000 bytes.
        const uint64_t size = uint64_t(*lines + 16) * uint64_t(bytesPerLine);
        // The mode's size limit refuses the first attempt only; later ones go to the allocator
        // whatever their size.
        if (first && mode.firstOutputLimit && size > mode.firstOutputLimit) return nullptr;
        return static_cast<uint8_t*>(jpgAllocateRetryExt(size));
    };
    uint8_t* out = attempt(true);
    // Each round takes off retryLines and rounds down to a multiple of 16: with a step of 100,
    // 3000 lines become 2896. Rounding leaves a multiple of 16 as it is, so the loop depends on a
    // step above 0. The new count goes back through lines, and the caller must output that many.
    while (!out && *lines > kKeepAtLeast) {
        *lines = ((*lines - mode.retryLines) / 16) * 16;
        out = attempt(false);
    }
    // Strips of 2048 lines or fewer skip the loop, so this is their second attempt, now without
    // the mode's limit.
    if (!out) out = attempt(false);
    if (out && *lines != wanted && mode.warnShortenedStrip)
        JPG_LOG_ERROR("Warning!! Change output image size. Because of memory allocated failed!! nDesStripHeight "
                      "Org=%d, Final=%d\n", wanted, *lines);
    return out;
}

struct StripOutputs {
    int32_t lines = 0;
    int64_t bytesPerLine = 0;
    uint32_t size = 0;
};

Result cropStrip(int64_t lDoCrop, bool jpegIn, JPGCrop& job, bool jpegOut, int64_t lDesStripHeight,
                 int64_t lQuality, uint8_t** pDes, int64_t outSeq, StripOutputs& o)
{
    const PageFormat format = formatOf(job, jpegIn);
    const int32_t bits = format.bits;
    if (!jpegIn && bits != 8 && bits != 24 && bits != 32) return {SS_NOTSUPPORT, ERR_BITSUNSUPPORTED};
    if (job.nImageWidth < 1 || job.nImageHeight < 1 || job.nImageWidthStep < job.nImageWidth * (bits / 8))
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    const RangeQuality q = rangeQualityOf(lQuality);
    if (jpegOut && q.sampling < 0) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    // Detection reads all blocks, so it runs on the first call alone; later calls use the range
    // stored in the job and needn't search again.
    if (job.nNowPosOfImage <= 0 && lDoCrop) {
        JPG_LOG_JOB("Do cropping...\n");
        PageLines page(format, segmentsOf(job));
        ContentRect r{};
        if (detectContentRange(page, format, job.nImageHeight, job.nResolutionX, job.nResolutionY, &r) < 1)
            return {SS_ILLEGALDATA, ERR_UNKNOWNFAIL};
        job.nRangeTop = r.top, job.nRangeLeft = r.left, job.nRangeRight = r.right, job.nRangeBottom = r.bottom;
        job.nRangeWidth = r.right - r.left;
        job.nRangeHeight = r.bottom - r.top;
        job.nRangeBytesPerLine = job.nChannels * job.nRangeWidth;
        JPG_LOG_JOB("Get the output image range, T=%d, L=%d, R=%d, B=%d\n", r.top, r.left, r.right, r.bottom);
    }
    // The block that holds the next line, past blocks that end above the range.
    int32_t blockTop = 0;
    const JpgImage* block = job.pFirst;
    while (block && blockTop + block->nLines <= job.nNowPosOfImage) blockTop += block->nLines, block = block->pNext;
    // Moves the position past blocks that end above the range. With blocks of 1000 lines and a
    // range top of 2300, it goes from 0 to 1000 and 2000 and stops at the third block.
    while (block && job.nRangeTop >= blockTop + block->nLines) {
        job.nNowPosOfImage = blockTop + block->nLines;
        blockTop += block->nLines, block = block->pNext;
    }
    // The blocks together hold fewer lines than the position or the range top calls for.
    if (!block) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    JPG_LOG(0x80000009, "[Output Range]Jump to pJpgImage=%p\n", static_cast<const void*>(block));
    // In the example above start is 2300 and end 3000, or 2800 with a limit of 500. The next call
    // begins at 2800 and gets the 200 lines left in that block.
    const int32_t start = job.nNowPosOfImage > job.nRangeTop ? job.nNowPosOfImage : job.nRangeTop;
    int32_t end = blockTop + block->nLines;
    const int32_t limit = stripLimit(jpegOut, lDesStripHeight);
    if (limit && end - start > limit) end = start + limit;
    if (end > job.nRangeBottom) end = job.nRangeBottom;
    // Nothing of the range is left in this block: the call succeeds with 0 lines, and the position
    // at the image height ends the pass.
    if (end <= start) {
        job.nNowPosOfImage = job.nImageHeight;
        return {SS_SUCCESS, ERR_NONE};
    }
    int32_t lines = end - start;
    const int32_t srcBytes = bits / 8;
    if (bits == 8) outSeq = 0;
    const int32_t outBytes = rangeOutputBytes(srcBytes, int32_t(outSeq));
    RangeOutput out;
    bool allocated = false;
    int32_t r;
    if (jpegOut) {
        // The stream is opened with this part's line count and finished in the same call, so each
        // part is a JPEG stream of its own.
        r = out.openJpeg(q, bits, job.nChannelSeq, job.nRangeWidth, lines, job.nResolutionX, job.nResolutionY);
    } else {
        o.bytesPerLine = int64_t(outBytes) * job.nRangeWidth;
        if (!*pDes) {
            *pDes = allocateStripOutput(&lines, o.bytesPerLine);
            if (!*pDes) {
                JPG_LOG_ERROR("Error!!Memory allocated failed, size=%u\n", uint32_t((lines + 16) * o.bytesPerLine));
                return {SS_LOWMEMORY, ERR_LOWMEMORY};
            }
            allocated = true;
        }
        r = out.openRaster(*pDes, int32_t(o.bytesPerLine), srcBytes, job.nChannelSeq, outBytes, int32_t(outSeq),
                           job.nRangeWidth);
    }
    // The reader sees this block alone, so the first line is given relative to blockTop: 2300 -
    // 2000 = 300 in the example.
    PageLines page(format, {{block->pMemory, uint64_t(block->nImageSize), block->nLines}});
    if (r == JPGMsg_Ok) r = streamRange(page, 0, start - blockTop, lines, job.nRangeLeft, srcBytes, out);
    if (r == JPGMsg_Ok && jpegOut) r = out.finishJpeg(&o.size);
    if (r == JPGMsg_Ok && jpegOut) r = out.readJpeg(pDes, o.size, &allocated);
    if (r != JPGMsg_Ok) {
        // Frees just what this call allocated and clears the caller's pointer, so that a retry
        // doesn't take it for a supplied buffer.
        if (allocated) {
            FreeMemory(*pDes);
            *pDes = nullptr;
        }
        return rangeWalkFailure(r);
    }
    if (jpegOut) o.bytesPerLine = 0;
    o.lines = lines;
    // Advances by the lines really delivered, so those dropped by a shortened strip come with the
    // next call.
    job.nNowPosOfImage = (job.nNowPosOfImage > job.nRangeTop ? job.nNowPosOfImage : job.nRangeTop) + lines;
    if (job.nNowPosOfImage < job.nRangeBottom) return {SS_SUCCESS, ERR_MORESTRIPS};
    job.nNowPosOfImage = job.nImageHeight;
    return {SS_SUCCESS, ERR_NONE};
}

}  // namespace

int64_t JPGQVJpegCropStrip(int64_t lNumThreads, int64_t lDoCrop, int64_t lDoInputJpeg, JPGCrop* pJPGCrop,
                           int64_t lDoOutputJpeg, int64_t lDesStripHeight, int64_t lQuality, uint8_t** pDes,
                           uint64_t* pulJpegSizeDes, int64_t lDesRGBChannelSeq, int64_t* plDesStripHeight,
                           int64_t* plDesWidth, int64_t* plDesHeight, int64_t* plDesBytesPerLine, int64_t* pStatus)
{
    JPG_LOG_JOB("In: lNumThreads=%d\n", int32_t(lNumThreads));
    auto answer = [pStatus](Result r) {
        if (pStatus) *pStatus = r.status;
        JPG_LOG_JOB("MSGOut: %d\n", int32_t(r.msg));
        return r.msg;
    };
    if (!pJPGCrop || !pStatus) return answer({SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR});
    JPGCrop& job = *pJPGCrop;
    // Taken before the position is changed, so that a failure can restore what the caller passed
    // in.
    const int32_t entryPos = job.nNowPosOfImage;
    if (job.nNowPosOfImage <= 0) {
        job.nNowPosOfImage = 0;
        // Sets the range even when cropping follows, so the job has a valid one if detection is
        // not requested.
        jpgKZSetWholeRange(job);
    } else if (job.nNowPosOfImage >= job.nRangeBottom) {
        if (plDesStripHeight) *plDesStripHeight = 0;
        job.nNowPosOfImage = job.nImageHeight;
        return answer({SS_SUCCESS, ERR_NONE});
    }
    if (lNumThreads < 1) return answer({SS_BITSUNSUPPORTED, ERR_ILLEGALDATA});
    // The size address is required for JPEG output and the line length address for raster output,
    // so the one not needed may be null and is tested again before it is written.
    if (!pDes || !job.pFirst || !job.pFirst->pMemory || !plDesWidth || !plDesStripHeight || !plDesHeight ||
        (lDoOutputJpeg && !pulJpegSizeDes) || (!lDoOutputJpeg && !plDesBytesPerLine))
        return answer({SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR});
    StripOutputs o;
    Result r = cropStrip(lDoCrop, lDoInputJpeg != 0, job, lDoOutputJpeg != 0, lDesStripHeight, lQuality, pDes,
                         lDesRGBChannelSeq, o);
    if (r.msg != SS_SUCCESS) {
        // Also undoes the skipping of blocks in cropStrip. The next call repeats the same part,
        // and if this was the first, the detection as well.
        job.nNowPosOfImage = entryPos;
        return answer(r);
    }
    *plDesStripHeight = o.lines;
    *plDesWidth = job.nRangeWidth;
    *plDesHeight = job.nRangeHeight;
    if (plDesBytesPerLine) *plDesBytesPerLine = o.bytesPerLine;
    if (pulJpegSizeDes) *pulJpegSizeDes = o.size;
    JPG_LOG_JOB("Out: plDesStripHeight[0]=%d\n", o.lines);
    return answer(r);
}
