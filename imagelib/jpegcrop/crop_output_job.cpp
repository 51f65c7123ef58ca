// This file produces the output of a collected crop job: the whole page through the
// crop and deskew exports (a single block, or several JFIF blocks assembled into one
// raster), else part by part: blocks handed out as they are, or the content-range crop
// of the job where the kind changes, a crop is asked for or JFIF is encoded again.
#include "imagelib/jpegcrop/crop_jobs.h"

#include "imagelib/services/allocator.h"
#include "veltro/doc_info.h"
#include "imagelib/jpegcrop/content_range_crop.h"
#include "imagelib/jpegcrop/crop_output_raster.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

namespace {

// Compared with whole inches after integer division: at 300 dpi, 12599 lines give 41 and pass,
// 12600 give 42 and do not.
constexpr int64_t kEngineLimitInches = 42;
constexpr int32_t kAssembleLimitLines = 32768;
constexpr uint64_t kSpareBehindBlock = 4001024;
constexpr int64_t kStripJpegLines = 65520;

using Result = ImageResult;

// The job's geometry into the caller's record.
void describeJob(NIDATA* pNi, const JPGCrop& job)
{
    // ScanMode is not set here, so a caller that needs one sets it itself. Positions go to 0
    // because the job's blocks are read from their first pixel.
    NIInImage& in = pNi->InImage;
    in.x = in.y = 0;
    in.BitsPerPixel = uint8_t(job.nDepth * job.nChannels);
    in.SamplePerPixel = uint8_t(job.nChannels);
    in.Pixel = uint32_t(job.nImageWidth);
    in.Line = uint32_t(job.nImageHeight);
    in.BytesPerLine = uint32_t(job.nImageWidthStep);
    in.XRes = uint16_t(job.nResolutionX);
    in.YRes = uint16_t(job.nResolutionY);
}

uint8_t jobScanMode(const JPGCrop& job, bool jpeg)
{
    // One channel means gray whatever the channel sequence says, and a sequence that is neither of
    // the two padded ones counts as plain RGB.
    uint8_t mode = job.nChannels == 1              ? kModeGray
                   : job.nChannelSeq == kSeqRGBPad ? kModeRGBPad
                   : job.nChannelSeq == kSeqPadRGB ? kModePadRGB
                                                   : kModeRGB;
    return uint8_t(mode | (jpeg ? kModeJpegFlag : 0));
}

// Every JFIF block decoded in order into one raster of the whole page; *lowMemory when
// memory ran out on the way.
uint8_t* assembleBlocks(const JPGCrop& job, bool* lowMemory)
{
    // Both factors are widened to 64 bits before the multiplication, so a tall, wide page cannot
    // overflow a 32-bit product.
    auto* raster = static_cast<uint8_t*>(
        jpgAllocateRetryExt(uint64_t(job.nImageHeight) * uint64_t(job.nImageWidthStep)));
    *lowMemory = !raster;
    if (!raster) return nullptr;
    uint8_t* at = raster;
    for (const JpgImage* b = job.pFirst; b; b = b->pNext) {
        uint8_t id = 0;
        int64_t bits = 0, w = 0, h = 0, bpl = 0, xr = 0, yr = 0, status = 0;
        const int64_t msg = jpgDecoder(&id, b->pMemory, &at, uint64_t(b->nImageSize), 0, 0, job.nChannels == 1 ? 0 : 1,
                                       &bits, &w, &h, &bpl, &xr, &yr, &status);
        // The reset comes before the result is checked, so a block that failed to decode goes
        // through it too.
        jpgReset(&id, 0);
        *lowMemory = msg == SS_LOWMEMORY;
        // Each block must have the job's width and row stride and its own recorded line count,
        // because the next block's place follows from these. A mismatch gives up the raster;
        // unless the decoder reported low memory, the caller then goes on strip by strip.
        if (msg != SS_SUCCESS || w != job.nImageWidth || h != b->nLines || bpl != job.nImageWidthStep) {
            FreeMemory(raster);
            return nullptr;
        }
        // With a stride of 7440 bytes, a block of 1000 lines moves the write position on by
        // 7,440,000 bytes.
        at += uint64_t(h) * uint64_t(bpl);
    }
    return raster;
}

// The whole page through jpgKZJpegCrop; false when this path does not take the page.
// Memory running out on it fails the call (the crop and deskew engine's own lack of
// memory is met inside, by the content-range crop): the page is never cut another way
// with a status that hides it.
bool cropWholeJob(JPGCrop& job, int64_t lIsContScan, const RequestStrip& rq, uint8_t** pDes,
                  uint64_t* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi, void* pExtra, Result* r)
{
    const NIOutImage& out = pNi->OutImage;
    const bool several = job.pFirst && job.pFirst->pNext;
    // The crop works on a copy, so a page this path turns down leaves the caller's record as it
    // was for the strip path that follows.
    NIDATA ni = *pNi;
    describeJob(&ni, job);
    // Several blocks are joined only when a crop or deskew is asked for. Several raster blocks, or
    // several JFIF blocks with neither request, match no branch here and end in the final false.
    if (several && (out.AutoCrop || out.Rotate) && job.bIsJpeg && job.nImageHeight <= kAssembleLimitLines) {
        bool lowMemory = false;
        uint8_t* raster = assembleBlocks(job, &lowMemory);
        if (!raster) {
            JPG_LOG_JOB("Jpeg failed! Don't support single cropping and deskewing.\n");
            if (lowMemory) *r = {SS_LOWMEMORY, ERR_LOWMEMORY};
            // True means that *r is the call's final answer; false sends the job on to the strip
            // path, which does not read *r.
            return lowMemory;
        }
        // The assembled page is now a raster, so the JPEG flag is left off and the JFIF size
        // passed below is 0.
        ni.InImage.ScanMode = jobScanMode(job, false);
        DocInfo info{};
        *r = {SS_SUCCESS, ERR_NONE};
        r->msg = jpgKZJpegCrop(lIsContScan, job.bDirectJpegOut, raster, 0, rq, pDes, pulDesJFIFSize, &ni, &info,
                               &r->status);
        FreeMemory(raster);
        if (r->msg != SS_SUCCESS) {
            JPG_LOG_JOB("Don't support single cropping and deskewing.\n");
            return r->msg == SS_LOWMEMORY;
        }
        // A page that goes on hands out nothing: the caller's DocInfo stays.
        if (pExtra && r->status != ERR_BLANKPAGE) static_cast<DocInfo*>(pExtra)->SkewedAngle = info.SkewedAngle;
    } else if (job.pFirst && !several && job.nNowPosOfImage == 0 && job.nResolutionY > 0 &&
               job.nImageHeight / job.nResolutionY < kEngineLimitInches) {
        // A single block goes in as it is stored, so a JFIF block keeps its flag and its stream
        // size.
        ni.InImage.ScanMode = jobScanMode(job, job.bIsJpeg);
        r->msg = jpgKZJpegCrop(lIsContScan, job.bDirectJpegOut, job.pFirst->pMemory, uint64_t(job.pFirst->nImageSize),
                               rq, pDes, pulDesJFIFSize, &ni, pExtra, &r->status);
        if (r->msg != SS_SUCCESS) {
            JPG_LOG_JOB("Don't support long page cropping on single strip.\n");
            return r->msg == SS_LOWMEMORY;
        }
        describeJob(pNi, job);
        pNi->InImage.ScanMode = ni.InImage.ScanMode;
    } else {
        return false;
    }
    // The results are in the copy and must be carried back. A page held back with ERR_BLANKPAGE
    // also arrives here as a success, with a size of 0 by 0, so its strip height becomes 0.
    pNi->OutImage.OutMode = ni.OutImage.OutMode;
    pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
    pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
    *plDesStripHeight = ni.OutImage.ImageHeight;
    return true;
}

// The block that holds the next line, as it is.
Result handOutBlock(JPGCrop& job, uint8_t** pDes, uint64_t* pulDesJFIFSize, int64_t* plLines, NIDATA* pNi)
{
    // The range is set up with the first block; the later calls measure their progress against the
    // same nRangeHeight.
    if (job.nNowPosOfImage == 0) jpgKZSetWholeRange(job);
    int32_t top = 0;
    JpgImage* block = job.pFirst;
    while (block && top + block->nLines <= job.nNowPosOfImage) top += block->nLines, block = block->pNext;
    // The position must fall on the start of a block. With blocks of 1000, 1000 and 500 lines,
    // position 1000 finds the second block, 1500 stops inside it and is refused, and 2500 runs
    // past the last one.
    if (!block || top != job.nNowPosOfImage) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(SS_BITSUNSUPPORTED), int32_t(ERR_ILLEGALDATA));
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
    Result r{SS_SUCCESS, ERR_NONE};
    if (job.bIsJpeg) {
        r = copyStream(block->pMemory, uint64_t(block->nImageSize), kSpareBehindBlock, pDes, pulDesJFIFSize);
    } else {
        const Layout from{job.nDepth * job.nChannels, job.nChannelSeq, uint64_t(job.nImageWidthStep)};
        const Layout to = outputLayout(pNi, from, job.nImageWidth);
        r = writeRaster(block->pMemory, from, job.nImageWidth, block->nLines, pDes, to);
    }
    // The position moves only after the output is made, so a failed call leaves the job at the
    // same block.
    if (r.msg != SS_SUCCESS) return r;
    *plLines = block->nLines;
    // For a range of 2500 lines in blocks of 1000, 1000 and 500, the first two calls return
    // ERR_MORESTRIPS and the third returns ERR_NONE.
    job.nNowPosOfImage += block->nLines;
    if (job.nNowPosOfImage < job.nRangeHeight) return {SS_SUCCESS, ERR_MORESTRIPS};
    job.nNowPosOfImage = job.nRangeHeight;
    return {SS_SUCCESS, ERR_NONE};
}

// The next part of the job through the content-range crop.
Result cropByRange(JPGCrop& job, bool crop, bool jfifOutput, uint8_t quality, uint8_t** pDes,
                   uint64_t* pulDesJFIFSize, int64_t* plLines, NIDATA* pNi)
{
    const Layout from{job.nDepth * job.nChannels, job.nChannelSeq, uint64_t(job.nImageWidthStep)};
    // JFIF output has no raster layout to choose, so the job's own channel code is passed along.
    const int outCode = jfifOutput ? from.code : outputLayout(pNi, from, job.nImageWidth).code;
    int64_t w = 0, h = 0, bpl = 0, status = 0;
    jpgDecoderRun();
    const int64_t msg = JPGQVJpegCropStrip(1, crop, job.bIsJpeg, &job, jfifOutput, jfifOutput ? kStripJpegLines : 0,
                                           quality, pDes, pulDesJFIFSize, outCode, plLines, &w, &h, &bpl, &status);
    // The decoder is stopped before the result is looked at, so run and stop stay paired on
    // failure as well.
    jpgDecoderStop();
    return {msg, status};
}

// Finds the job by the record's InternalUse and tries the whole-page path first. Only if that
// declines does it deliver one part, and the caller repeats the call while the status is
// ERR_MORESTRIPS.
Result cropJobStrip(int64_t lIsContScan, const RequestStrip& rq, uint8_t** pDes, uint64_t* pulDesJFIFSize,
                    int64_t* plDesStripHeight, NIDATA* pNi, void* pExtra)
{
    if (!pNi) return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    JPGCrop* held = jpgKZJobOf(pNi->OutImage.InternalUse);
    if (!held) {
        JPG_LOG_ERROR("Error!!The image Id names no job: byId=%d\n", pNi->OutImage.InternalUse);
        return {SS_ILLEGALDATA, ERR_STREAMENDED};
    }
    const uint8_t scanType = pNi->InImage.ScanType;
    // Bit 0x80 of AutoCrop is accepted only with a ScanType of 1 to 3.
    if ((scanType < 1 || scanType > 3) && (pNi->OutImage.AutoCrop & 0x80)) {
        JPG_LOG_ERROR("Error!!Wrong parameters. Not support multiple FB cropping.\n");
        return {SS_NOTSUPPORT, ERR_ILLEGALDATA};
    }
    JPGCrop& job = *held;
    if (!plDesStripHeight || !pDes) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: nImageStripNum=%d, pDes=%p\n", job.nImageStripNum,
                      static_cast<void*>(pDes));
        return {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    }
    *plDesStripHeight = 0;
    Result whole{SS_SUCCESS, ERR_NONE};
    if (cropWholeJob(job, lIsContScan, rq, pDes, pulDesJFIFSize, plDesStripHeight, pNi, pExtra, &whole)) return whole;

    // The whole-page path may have declined without touching the caller's record, and the steps
    // below read the geometry from it.
    describeJob(pNi, job);
    // This path skips no lines at the top of the page. A count left over for this side would make
    // the next whole-page crop drop lines from its start.
    if (lIsContScan) jpgKZRequestLines(SideOf(pNi->InImage)) = 0;
    const int64_t bits = int64_t(job.nDepth) * job.nChannels;
    uint8_t quality = 0;
    const bool jfifOutput = jpegOutputOf(*pNi, bits, &quality);
    if (jfifOutput && !pulDesJFIFSize) {
        JPG_LOG_ERROR("Error!!Bad value: pulDesJFIFSize=%p\n", static_cast<void*>(pulDesJFIFSize));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    // Only the lowest bit asks for a crop here, whereas the whole-page path reacts to any nonzero
    // AutoCrop or Rotate.
    const bool crop = pNi->OutImage.AutoCrop & 1;
    int64_t lines = 0;
    Result r;
    // Blocks go out unchanged in two cases without a crop: raster in and raster out, or JFIF in
    // and JFIF out with bDirectJpegOut set. All other combinations need the pixels processed
    // again.
    if (jfifOutput != bool(job.bIsJpeg) || crop || (job.bIsJpeg && !job.bDirectJpegOut))
        r = cropByRange(job, crop, jfifOutput, quality, pDes, pulDesJFIFSize, &lines, pNi);
    else
        r = handOutBlock(job, pDes, pulDesJFIFSize, &lines, pNi);
    if (r.msg != SS_SUCCESS) return r;
    if (jfifOutput) pNi->OutImage.OutMode = uint16_t(pNi->OutImage.OutMode | kModeJpegFlag);
    *plDesStripHeight = lines;
    // These give the size of the whole range, while the strip height covers this call only: 2500
    // against 1000 for the first of several strips.
    pNi->OutImage.ImageWidth = uint32_t(job.nRangeWidth);
    pNi->OutImage.ImageHeight = uint32_t(job.nRangeHeight);
    // No deskew takes place on this path, so an angle from elsewhere must not stay with the page.
    clearSkewAngle(pExtra);
    // Edge cleanup runs only when this one strip holds the full range; a raster delivered in
    // several parts goes without it.
    if (!jfifOutput && lines == job.nRangeHeight) {
        const Layout to = outputLayout(pNi, {bits, job.nChannelSeq, uint64_t(job.nImageWidthStep)}, job.nRangeWidth);
        Result e = runEdgeCleanup(pNi, pDes, to);
        if (e.msg != SS_SUCCESS) return e;
    }
    // The strip's own result is returned, not the cleanup's, so its status reaches the caller.
    return r;
}

}  // namespace

int64_t jpgKZJpegCropStrip(int64_t lIsContScan, const RequestStrip& request, uint8_t** pDes,
                           uint64_t* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi, void* pExtra,
                           int64_t* pStatus)
{
    // Cleared before any check, so a call refused early reports no bytes.
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    // The caller's pointer is noted before the work starts, so that the failure handling below can
    // tell it from a block made during the call.
    const uint8_t* given = pDes ? *pDes : nullptr;
    const Result r = cropJobStrip(lIsContScan, request, pDes, pulDesJFIFSize, plDesStripHeight, pNi, pExtra);
    dropFailedOutput(pDes, given, r.msg);
    JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", int32_t(r.msg), int32_t(r.status));
    if (pStatus) *pStatus = r.status;
    return r.msg;
}
