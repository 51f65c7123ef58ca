// This file adds strips to a JPEG crop job. A JPEG strip's entropy-coded data joins the
// current block as one more restart interval (T.81 B.2.4.4 DRI, E.1.4 restart markers):
// the block's end marker becomes RSTn and the frame height grows by the strip. Raw
// lines are kept raw, or gathered into batches that the encoder turns into JPEG strips.
#include "imagelib/jpegcrop/crop_jobs.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/jpegcrop/crop_coded_data.h"
#include "imagelib/jpegcrop/crop_strip_coding.h"
#include "veltro/jpeg_exports.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMinJpegStrip = 256;
constexpr uint32_t kHeaderWindow = 2048;
constexpr int64_t kMaxRestartMcus = 65535;
constexpr int64_t kMaxFrameLines = 65535;  // the SOF0 height field is 16 bits wide
constexpr int64_t kCompactLimitInches = 32;
constexpr uint8_t kBatchQuality = 30;

using Fail = ImageResult;

// The facts of one JPEG strip that joining it needs.
struct JpegStrip : CropStreamHeader {
    const uint8_t* data;
    uint32_t size;
    int64_t strips;     // restart intervals of the strip's own
    uint32_t dataEnd;   // the strip's end of image
    CropStripCoding coding;
};

bool readStrip(const uint8_t* p, uint64_t size, JpegStrip& s, Fail& f)
{
    if (size < kMinJpegStrip || size > 0x7FFFFFFFull) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: pSrc=%p, ulSrcJFIFSize=%u\n", static_cast<const void*>(p),
                      uint32_t(size));
        f = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
        return false;
    }
    s.data = p;
    s.size = uint32_t(size);
    if (!readCropStreamHeader(p, s.size, kHeaderWindow, &s, &f)) return false;
    if (const int32_t r = readCropStripCoding(p, s.headerEnd, &s.coding); r != JPGMsg_Ok) {
        f.msg = jpgGetKZMessage(r, &f.status);
        return false;
    }
    if (s.bits != 8 && s.bits != 24) {
        JPG_LOG_ERROR("Error!!Bad value: BitsPerPixel=%d\n", int32_t(s.bits));
        f = {SS_NOTSUPPORT, ERR_NOTSUPPORT};
        return false;
    }
    if (s.width < 1 || s.height < 1 || s.xRes < 1 || s.yRes < 1) {
        JPG_LOG_ERROR("Error!!Illegal input parameters.\n");
        f = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
        return false;
    }
    CropCodedData scan;
    if (!readCropCodedData(p, s.size, s, &scan, &f)) return false;
    // A strip cut short, joined, would only show its missing lines at the page's end;
    // restart markers without an interval to count them by cannot be joined.
    if (!scan.ended || (scan.restarts > 0 && s.driPos < 0)) {
        JPG_LOG_ERROR("Error!!The strip's scan is cut or damaged: ulSrcJFIFSize=%u\n", s.size);
        f = {SS_ILLEGALDATA, ERR_ILLEGALDATA};
        return false;
    }
    s.dataEnd = scan.end;
    s.strips = scan.restarts + 1;
    return true;
}

void putWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

// First strip of a job: the record takes the strip's format; a batch in progress stays.
void fillJobRecord(JPGCrop& job, bool jpeg, bool direct, int64_t bits, int64_t seq, int64_t width,
                   int64_t widthStep, int64_t xRes, int64_t yRes)
{
    uint8_t* buffer = job.pLineBuffer;
    const int32_t bufferLines = job.nBufferLines, batchLines = job.nBatchLines;
    std::memset(&job, 0, sizeof job);
    job.bIsJpeg = jpeg;
    job.bDirectJpegOut = direct;
    job.nChannels = int32_t(bits / 8);
    job.nDepth = 8;
    job.nChannelSeq = jpeg ? (bits == 8 ? 0 : 1) : int32_t(seq);
    job.nResolutionX = int32_t(xRes);
    job.nResolutionY = int32_t(yRes);
    job.nImageWidth = int32_t(width);
    job.nImageWidthStep = int32_t(widthStep);
    job.pLineBuffer = buffer;
    job.nBufferLines = bufferLines;
    job.nBatchLines = batchLines;
}

JpgImage* lastBlock(JPGCrop& job)
{
    JpgImage* b = job.pFirst;
    while (b && b->pNext) b = b->pNext;
    return b;
}

// Whether a strip's data decode under the block's header as under its own: the same
// coding, the block's lines so far whole MCU rows of it (the strip's first MCU row is
// the frame's next), and the strip within the block's restart interval. Reading the
// block's coding can fail for memory: that fails the call, never a new block.
bool decodesInBlock(const JpgImage& block, const JpegStrip& strip, bool& decodes, Fail& f)
{
    CropStripCoding coding;
    if (const int32_t r = readCropStripCoding(block.pMemory, uint32_t(block.nHeaderSize), &coding); r != JPGMsg_Ok) {
        f.msg = jpgGetKZMessage(r, &f.status);
        return false;
    }
    decodes = coding.decoding == strip.coding.decoding && block.nLines % coding.mcuHeight == 0 &&
              strip.mcus <= coding.restartInterval;
    return true;
}

// Step 4: joins a strip of H lines to the job's last block or to a new one.
bool appendStrip(uint8_t id, JPGCrop& job, const JpegStrip* jpeg, const uint8_t* raw, int64_t lines,
                 int64_t rawStep, Fail& f)
{
    JpgImage* last = lastBlock(job);
    // A strip of restart intervals of its own keeps its interval and its markers' order:
    // it starts a block and seals it.
    bool fresh = !last || (jpeg && (jpeg->mcus > kMaxRestartMcus || jpeg->strips > 1)) || last->bSealed;
    // The last block is sealed once the strip has its room, so a strip short of memory
    // leaves the blocks as they were. A strip that would decode otherwise under the
    // block's header starts a block under its own.
    bool seal = false;
    if (!fresh && jpeg) {
        bool decodes = false;
        if (!decodesInBlock(*last, *jpeg, decodes, f)) return false;
        if (!decodes) seal = fresh = true;
    }
    if (!fresh && last->nStrips >= 1 && last->nLines / last->nStrips < lines) seal = fresh = true;
    if (!fresh && last->nLines + lines > kKZMaxBlockLines) seal = fresh = true;

    const uint64_t room = jpeg ? uint64_t(jpeg->size) + 64 : uint64_t(job.nImageWidthStep) * uint64_t(lines);
    if (room > uint64_t(INT32_MAX) - 2048) {
        f = {SS_LOWMEMORY, ERR_LOWMEMORY};
        return false;
    }
    JpgImage* block = last;
    if (fresh) {
        block = jpgKZCreateImage(id, int32_t(room), nullptr);
    } else {
        // A block that must grow at least doubles, so a page of many strips is not
        // copied over again for each of them.
        const int64_t free = int64_t(block->nMemorySize) - block->nImageSize;
        const int64_t grow = free >= int64_t(room) ? 0 : std::max<int64_t>(int64_t(room), block->nImageSize);
        if (grow && (grow > INT32_MAX / 2 - block->nImageSize || !jpgKZDoJpegResize(block, int32_t(grow))) &&
            !jpgKZDoJpegResize(block, int32_t(room)))
            block = nullptr;
        if (block && block->nStrips >= 1 && block->nLines / block->nStrips != lines) block->bSealed = 1;
    }
    if (!block) {
        JPG_LOG_ERROR("Low memory. Size = %d.\n", int32_t(room));
        f = {SS_LOWMEMORY, ERR_LOWMEMORY};
        return false;
    }
    if (seal) last->bSealed = 1;
    if (jpeg) {
        if (jpeg->mcus == 0 || jpeg->mcus > kMaxRestartMcus || jpeg->strips > 1) block->bSealed = 1;
        uint8_t* m = block->pMemory;
        if (block->nImageSize == 0) {
            // The header, with a restart interval of the strip's whole MCU count, unless
            // the strip's data has intervals of its own.
            const bool intervalFits = jpeg->strips == 1 && jpeg->mcus >= 1 && jpeg->mcus <= kMaxRestartMcus;
            if (jpeg->driPos < 0) {
                std::memcpy(m, jpeg->data, jpeg->sosPos);
                uint32_t n = jpeg->sosPos;
                if (intervalFits) {
                    const uint8_t dri[4] = {0xFF, 0xDD, 0x00, 0x04};
                    std::memcpy(m + n, dri, 4);
                    putWord(m + n + 4, uint32_t(jpeg->mcus));
                    n += 6;
                }
                std::memcpy(m + n, jpeg->data + jpeg->sosPos, jpeg->headerEnd - jpeg->sosPos);
                block->nImageSize = int32_t(n + jpeg->headerEnd - jpeg->sosPos);
            } else {
                std::memcpy(m, jpeg->data, jpeg->headerEnd);
                const uint32_t pos = uint32_t(jpeg->driPos);
                if (intervalFits) putWord(m + pos, uint32_t(jpeg->mcus));
                block->nImageSize = int32_t(jpeg->headerEnd);
            }
            block->nHeaderSize = block->nImageSize;
            block->nHeightPos = int32_t(jpeg->heightPos);
        } else {
            m[block->nImageSize - 1] = uint8_t(0xD0 + (block->nStrips - 1) % 8);
        }
        const uint32_t data = jpeg->dataEnd - jpeg->headerEnd;
        std::memcpy(m + block->nImageSize, jpeg->data + jpeg->headerEnd, data);
        block->nImageSize += int32_t(data);
        m[block->nImageSize++] = 0xFF;
        m[block->nImageSize++] = 0xD9;
        if (block->nLines == 0) block->nFirstStripLines = int32_t(lines);
        block->nLines += int32_t(lines);
        putWord(m + block->nHeightPos, uint32_t(block->nLines));
        block->nStrips += 1;
    } else {
        // Only the strip's pixels of each row: a region that starts inside the caller's
        // rows ends before them, and the last row holds nothing past it.
        const int64_t pixels = int64_t(job.nImageWidth) * job.nChannels;
        const int64_t copy = std::min<int64_t>({rawStep, job.nImageWidthStep, pixels});
        uint8_t* dst = block->pMemory + block->nImageSize;
        for (int64_t y = 0; y < lines; ++y) {
            std::memcpy(dst + y * job.nImageWidthStep, raw + y * rawStep, size_t(copy));
            std::memset(dst + y * job.nImageWidthStep + copy, 0, size_t(job.nImageWidthStep - copy));
        }
        block->nImageSize += int32_t(job.nImageWidthStep * lines);
        if (block->nLines == 0) block->nFirstStripLines = int32_t(lines);
        block->nLines += int32_t(lines);
    }
    if (fresh) job.nImageStripNum += 1;
    job.nImageHeight += int32_t(lines);
    return true;
}

// The caller's JPEG settings for the batches it gets.
struct BatchOutput {
    int64_t side;
    int64_t compact;
    int64_t jpegOut;
    uint8_t quality;
};

// The quality byte a batch is encoded at: the caller's for JFIF output, else the crop's.
uint8_t batchQuality(const BatchOutput& out) { return out.jpegOut ? out.quality : kBatchQuality; }

// Step 7: one batch of raw lines through the encoder and back in as a JPEG strip.
bool encodeBatch(uint8_t* pbyId, const BatchOutput& out, const uint8_t* lines, int64_t count, int64_t bits,
                 int64_t seq, int64_t width, int64_t step, int64_t xRes, int64_t yRes, int64_t compact, Fail& f)
{
    NIDATA ni{};
    if (bits == 8) {
        ni.InImage.ScanMode = kModeGray, ni.InImage.SamplePerPixel = 1;
    } else if (seq == kSeqRGBPad || seq == kSeqPadRGB) {
        ni.InImage.ScanMode = seq == kSeqRGBPad ? kModeRGBPad : kModePadRGB, ni.InImage.SamplePerPixel = 4;
    } else {
        ni.InImage.ScanMode = kModeRGB, ni.InImage.SamplePerPixel = 3;
    }
    ni.InImage.BitsPerPixel = uint8_t(bits);
    ni.InImage.Pixel = uint32_t(width);
    ni.InImage.Line = uint32_t(count);
    ni.InImage.BytesPerLine = uint32_t(step);
    ni.InImage.XRes = uint16_t(xRes);
    ni.InImage.YRes = uint16_t(yRes);
    const uint8_t quality = batchQuality(out);
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = quality;
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    int64_t msg = JpegEncoder(lines, &stream, &ni, &size, &status);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!!Jpeg encoder failed: Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        FreeMemory(stream);
        f = {msg, status};
        return false;
    }
    msg = jpgKZSetInput(pbyId, out.side, 1, out.jpegOut != 0, compact, out.jpegOut, out.quality,
                        static_cast<const uint8_t*>(stream), size, 0, 0, 0, 0, 0, 0, 0, &status);
    FreeMemory(stream);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!!Input failed: Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        f = {msg, status};
        return false;
    }
    return true;
}

// The lines of a batch: as many whole MCU rows of the coding it is encoded in as keep it
// within 65535 blocks of 8 x 8 (so within the restart interval's 65535 MCUs) and within
// a frame's height. A batch that ended inside an MCU row would be padded to its end,
// and the next batch joined below the padding.
int32_t batchLinesOf(int64_t width, int32_t mcuHeight)
{
    const int64_t lines = std::min<int64_t>(8 * (65535 / ((width + 7) / 8)), kMaxFrameLines);
    return int32_t(lines / mcuHeight * mcuHeight);
}

// A raw line packed to tight 8-bit gray or 24-bit RGB, so that every line of a batch has
// the same depth and stride whatever the strip it came from.
void packLine(const uint8_t* src, int64_t bytes, const int32_t pos[4], int64_t width, uint8_t* dst)
{
    if (bytes == 1) {
        std::memcpy(dst, src, size_t(width));
        return;
    }
    for (int64_t x = 0; x < width; ++x, src += bytes, dst += 3) {
        dst[0] = src[pos[0]];
        dst[1] = src[pos[1]];
        dst[2] = src[pos[2]];
    }
}

// Step 6: raw lines, packed, into the batch buffer, a batch encoded whenever it fills.
bool addToBatch(uint8_t* pbyId, const BatchOutput& out, const uint8_t* src, int64_t lines, int64_t bits,
                int64_t seq, int64_t width, int64_t step, int64_t xRes, int64_t yRes, Fail& f)
{
    JPGCrop* job = jpgKZJobOf(*pbyId);
    const int32_t channels = bits == 8 ? 1 : 3;
    if (!job->pLineBuffer) {
        job->nChannels = channels;
        job->nDepth = 8;
        job->nChannelSeq = bits == 8 ? 0 : 1;
        job->nResolutionX = int32_t(xRes);
        job->nResolutionY = int32_t(yRes);
        job->nImageWidth = int32_t(width);
        job->nImageWidthStep = int32_t(channels * width);
        job->nBufferLines = 0;
        job->nBatchLines = batchLinesOf(width, jpgEncoderMcu(batchQuality(out), channels * 8).height);
        const uint64_t size = uint64_t(job->nBatchLines + 16) * uint64_t(job->nImageWidthStep);
        job->pLineBuffer = static_cast<uint8_t*>(jpgAllocateRetry(size));
        if (!job->pLineBuffer) {
            JPG_LOG_ERROR("Low memory. Size = %d.\n", int32_t(size));
            f = {SS_LOWMEMORY, ERR_LOWMEMORY};
            return false;
        }
    }
    if (job->nImageWidth != width || job->nChannels != channels) {
        JPG_LOG_ERROR("Error!!Illegal input parameters.\n");
        f = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
        return false;
    }
    int32_t pos[4];
    if (jpgGetRGBChannelSequence(int32_t(bits / 8), int32_t(seq), pos) != JPGMsg_Ok) {
        JPG_LOG_ERROR("Error!!Bad value: lChannelSeq=%d\n", int32_t(seq));
        f = {SS_NOTSUPPORT, ERR_BADSCANMODE};
        return false;
    }
    for (int64_t y = 0; y < lines; ++y) {
        job = jpgKZJobOf(*pbyId);
        packLine(src + y * step, bits / 8, pos, width,
                 job->pLineBuffer + size_t(job->nBufferLines) * size_t(job->nImageWidthStep));
        if (++job->nBufferLines < job->nBatchLines) continue;
        if (!encodeBatch(pbyId, out, job->pLineBuffer, job->nBufferLines, channels * 8, job->nChannelSeq, width,
                         job->nImageWidthStep, xRes, yRes, out.compact, f))
            return false;
        jpgKZJobOf(*pbyId)->nBufferLines = 0;
    }
    return true;
}

// Step 5: a raw job turns into JPEG batches; the kept raw blocks go first, into the
// emptied record, packed like every later strip.
bool convertToJpeg(uint8_t* pbyId, const BatchOutput& out, int64_t xRes, int64_t yRes, Fail& f)
{
    JPGCrop* job = jpgKZJobOf(*pbyId);
    if (!job->pFirst) return true;
    const JPGCrop kept = *job;
    *job = JPGCrop{};
    bool ok = true;
    for (JpgImage* block = kept.pFirst; block;) {
        if (ok)
            ok = addToBatch(pbyId, out, block->pMemory, block->nLines, kept.nChannels * 8, kept.nChannelSeq,
                            kept.nImageWidth, kept.nImageWidthStep, xRes, yRes, f);
        JpgImage* next = block->pNext;
        jpgFree(block->pMemory);
        jpgFree(block);
        block = next;
    }
    jpgFree(kept.pLineBuffer);
    return ok;
}

// A page keeps the shape of its first strip: a later strip of another width or pixel is
// refused rather than joined as rows of the first one's. Lines kept raw keep their
// depth and channel order too; batched and JPEG lines are gray or packed RGB.
bool joinsThePage(const JPGCrop& job, bool jpeg, int64_t bits, int64_t seq, int64_t width)
{
    if (!job.pFirst && !job.pLineBuffer) return true;
    if (width != job.nImageWidth) return false;
    const bool packed = job.bIsJpeg || job.pLineBuffer;
    if (!packed) return !jpeg && bits == int64_t(job.nChannels) * job.nDepth && seq == job.nChannelSeq;
    return (bits == 8) == (job.nChannels == 1);
}

int64_t finish(int64_t msg, int64_t status, int64_t* pStatus)
{
    if (pStatus) *pStatus = status;
    return msg;
}

// A strip refused before the job changed: the job stays as it was.
int64_t refuse(const Fail& f, int64_t* pStatus)
{
    JPG_LOG_ERROR("Error!!Refused: msg=%d, lStatus=%d\n", int32_t(f.msg), int32_t(f.status));
    return finish(f.msg, f.status, pStatus);
}

// A failure after the batches changed the job: the page cannot go on.
int64_t dropPage(const uint8_t* pbyId, int64_t side, const Fail& f, int64_t* pStatus)
{
    JPG_LOG_ERROR("Reset JpegCrop: IsRearSide=%d, msg=%d, lStatus=%d\n", int32_t(side), int32_t(f.msg),
                  int32_t(f.status));
    jpgKZEndJob(*pbyId);
    return finish(f.msg, f.status, pStatus);
}

// The job *pbyId names; a refusal into *answer when there is none.
JPGCrop* heldJob(const uint8_t* pbyId, int64_t* pStatus, int64_t* answer)
{
    if (!pbyId) {
        JPG_LOG_ERROR("Error!!Illegal image Id address: pbyId=%p\n", static_cast<const void*>(pbyId));
        *answer = finish(SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL, pStatus);
        return nullptr;
    }
    JPGCrop* job = jpgKZJobOf(*pbyId);
    if (!job) {
        JPG_LOG_ERROR("Error!!The image Id names no job: byId=%d\n", *pbyId);
        *answer = finish(SS_ILLEGALDATA, ERR_STREAMENDED, pStatus);
    }
    return job;
}

}  // namespace

int64_t jpgKZSetInput(uint8_t* pbyId, int64_t lIsRearSide, int64_t lIsJpeg, int64_t lDoDirectJpegOut,
                      int64_t lIsCompactMode, int64_t lIsJpegOut, uint8_t byJpegQuality, const uint8_t* pSrc,
                      uint64_t ulSrcJFIFSize, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                      int64_t lHeight, int64_t lWidthStep, int64_t lResolutionX, int64_t lResolutionY,
                      int64_t* pStatus)
{
    int64_t answer = 0;
    JPGCrop* held = heldJob(pbyId, pStatus, &answer);
    if (!held) return answer;
    JPG_LOG_JOB("In: byId=%d\n", *pbyId);
    JPGCrop& job = *held;
    Fail f{SS_SUCCESS, ERR_NONE};
    if (!pSrc) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: pSrc=%p, ulSrcJFIFSize=%u\n", static_cast<const void*>(pSrc),
                      uint32_t(ulSrcJFIFSize));
        return refuse({SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER}, pStatus);
    }
    if (lIsJpeg) {
        JpegStrip strip;
        if (!readStrip(pSrc, ulSrcJFIFSize, strip, f)) return refuse(f, pStatus);
        if (!joinsThePage(job, true, strip.bits, 0, strip.width)) {
            JPG_LOG_ERROR("Error!!The strip's shape differs from the page's: it does not continue the job.\n");
            return refuse({SS_ILLEGALDATA, ERR_STREAMENDED}, pStatus);
        }
        if (!job.pFirst)
            fillJobRecord(job, true, lDoDirectJpegOut != 0 || lIsCompactMode != 0, strip.bits, 0, strip.width,
                          strip.bits * strip.width / 8, strip.xRes, strip.yRes);
        if (!appendStrip(*pbyId, job, &strip, nullptr, strip.height, 0, f)) return refuse(f, pStatus);
        JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", 0, 0);
        return finish(SS_SUCCESS, ERR_NONE, pStatus);
    }

    if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        JPG_LOG_ERROR("Error!!Bad value: BitsPerPixel=0x%d\n", int32_t(lBitsPerPixel));
        return refuse({SS_NOTSUPPORT, ERR_NOTSUPPORT}, pStatus);
    }
    if (lHeight < 1 || lWidth < 1 || lResolutionX < 1 || lResolutionY < 1 || lWidth > 65535 || lHeight > 65535 ||
        lWidthStep < lBitsPerPixel * lWidth / 8) {
        JPG_LOG_ERROR("Error!!Illegal input parameters.\n");
        return refuse({SS_BITSUNSUPPORTED, ERR_ILLEGALDATA}, pStatus);
    }
    if (!joinsThePage(job, false, lBitsPerPixel, lChannelSeq, lWidth)) {
        JPG_LOG_ERROR("Error!!The strip's shape differs from the page's: it does not continue the job.\n");
        return refuse({SS_ILLEGALDATA, ERR_STREAMENDED}, pStatus);
    }
    const BatchOutput out{lIsRearSide, lIsCompactMode, lIsJpegOut, byJpegQuality};
    bool ok = true;
    bool batched = true;
    if ((job.bIsJpeg && job.pFirst) || job.pLineBuffer) {  // batching has begun
        ok = addToBatch(pbyId, out, pSrc, lHeight, lBitsPerPixel, lChannelSeq, lWidth, lWidthStep, lResolutionX,
                        lResolutionY, f);
    } else if (lIsCompactMode || (job.nImageHeight + lHeight) / lResolutionY >= kCompactLimitInches) {
        ok = convertToJpeg(pbyId, out, lResolutionX, lResolutionY, f) &&
             addToBatch(pbyId, out, pSrc, lHeight, lBitsPerPixel, lChannelSeq, lWidth, lWidthStep, lResolutionX,
                        lResolutionY, f);
    } else {
        if (!job.pFirst)
            fillJobRecord(job, false, lDoDirectJpegOut != 0, lBitsPerPixel, lChannelSeq, lWidth, lWidthStep,
                          lResolutionX, lResolutionY);
        ok = appendStrip(*pbyId, job, nullptr, pSrc, lHeight, lWidthStep, f);
        batched = false;
    }
    if (!ok) return batched ? dropPage(pbyId, lIsRearSide, f, pStatus) : refuse(f, pStatus);
    JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", 0, 0);
    return finish(SS_SUCCESS, ERR_NONE, pStatus);
}

int64_t jpgKZFinishInput(uint8_t* pbyId, int64_t lIsRearSide, int64_t lIsJpegOut, uint8_t byJpegQuality,
                         int64_t* pStatus)
{
    int64_t answer = 0;
    JPGCrop* job = heldJob(pbyId, pStatus, &answer);
    if (!job) return answer;
    uint8_t* buffer = job->pLineBuffer;
    const int32_t lines = job->nBufferLines;
    job->pLineBuffer = nullptr;
    job->nBufferLines = job->nBatchLines = 0;
    Fail f{SS_SUCCESS, ERR_NONE};
    bool ok = true;
    if (buffer && lines > 0) {
        const BatchOutput out{lIsRearSide, 1, lIsJpegOut, byJpegQuality};
        ok = encodeBatch(pbyId, out, buffer, lines, int64_t(job->nChannels) * job->nDepth, job->nChannelSeq,
                         job->nImageWidth, job->nImageWidthStep, job->nResolutionX, job->nResolutionY, 1, f);
    }
    jpgFree(buffer);
    if (!ok) return dropPage(pbyId, lIsRearSide, f, pStatus);
    return finish(SS_SUCCESS, ERR_NONE, pStatus);
}

JpgJoinMark jpgKZMarkJoin(const JPGCrop& job)
{
    JpgJoinMark mark;
    mark.last = lastBlock(const_cast<JPGCrop&>(job));
    if (!mark.last) return mark;
    const JpgImage& b = *mark.last;
    mark.block = b;
    if (b.nImageSize > 0) mark.lastByte = b.pMemory[b.nImageSize - 1];
    if (job.bIsJpeg && b.nImageSize >= b.nHeightPos + 2) std::memcpy(mark.height, b.pMemory + b.nHeightPos, 2);
    return mark;
}

void jpgKZUndoJoin(JPGCrop& job, const JpgJoinMark& mark)
{
    JpgImage** link = mark.last ? &mark.last->pNext : &job.pFirst;
    for (JpgImage* b = *link; b;) {
        JpgImage* next = b->pNext;
        jpgFree(b->pMemory);
        jpgFree(b);
        b = next;
    }
    *link = nullptr;
    if (!mark.last) return;
    // A block that grew has a new memory with the same bytes up to its old size.
    JpgImage& b = *mark.last;
    uint8_t* const memory = b.pMemory;
    const int32_t room = b.nMemorySize;
    b = mark.block;
    b.pMemory = memory;
    b.nMemorySize = room;
    b.pNext = nullptr;
    if (b.nImageSize > 0) b.pMemory[b.nImageSize - 1] = mark.lastByte;
    if (job.bIsJpeg && b.nImageSize >= b.nHeightPos + 2) std::memcpy(b.pMemory + b.nHeightPos, mark.height, 2);
}
