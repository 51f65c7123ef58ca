// This file is the codec's interface layer (module JPGJpeg): whole-image and strip
// decoding, one-call encoding, header facts, job release and the Exif operations, each
// turning the job layer's internal results into the library's message and status.
#include "imagelib/jpeg/jpg_interface.h"

#include "imagelib/services/result_codes.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_tables.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <cstring>
#include <initializer_list>

namespace {

// Free bytes kept behind a stream that is allocated here. The Exif writer also subtracts it from
// the largest source size it takes, so that source plus spare still fits in 32 bits: 4,290,967,295
// + 4,000,000 = 4,294,967,295.
constexpr uint64_t kSpareBehindStream = 4000000;

// Lets a refusal be written as one return statement. A null pStatus is tolerated because
// jpgEncoder can refuse a channel sequence before it has checked that pointer.
int64_t fail(int64_t* pStatus, int64_t msg, int64_t status)
{
    if (pStatus) *pStatus = status;
    return msg;
}

void setIf(int64_t* out, int64_t v)
{
    if (out) *out = v;
}

// Output bits and the channel-sequence code given to the core.
void outputLayout(int64_t streamBits, int64_t seq, int64_t& bits, int32_t& code)
{
    // The stream decides first: a grey stream gives 8 bits whatever sequence is asked for. Only
    // colour streams look at seq.
    if (streamBits == 8) {
        bits = 8;
        code = 0;
    } else if (seq == 2 || seq == 4 || seq == 5) {
        bits = 32;
        code = int32_t(seq);
    } else if (seq == 3) {
        bits = 24;
        code = 3;
    } else {
        // Sequences without a branch of their own, 0 and 1 among them, end here as 24 bits with
        // code 1, so an unknown value is answered with a default layout and not refused.
        bits = 24;
        code = 1;
    }
}

// EXIFInfo followed by zero bytes, so a field of 256 characters without a terminator
// still reads as a terminated text.
struct PrivateExif {
    EXIFInfo info;
    char spare[64];
};

// Fills a whole 256-byte text field. Clearing first leaves no old bytes behind a short text: "abc"
// gives 3 characters and 253 zeros. strnlen stops at 256, so a source without a terminator is not
// read past its field, but a text of 256 characters then fills dst with no terminator either.
void copyText(char* dst, const char* src)
{
    std::memset(dst, 0, 256);
    std::memcpy(dst, src, strnlen(src, 256));
}

// A later strip continues its job when it brings the job's stream, starts where the
// job's last strip ended and the record describes the job's page. The strip is decoded
// from the job, which never reads the stream again: another stream would be answered with
// the job's lines.
bool ContinuesJob(const JPGJob& job, const uint8_t* stream, uint64_t length, int64_t posY,
                  const JpgStripClaim* claim, int64_t width, int64_t height, int64_t bits)
{
    if (posY != job.nextLine || !jpgIsJobStream(job, stream, length)) return false;
    return !claim || (claim->width == width && claim->height == height && claim->bits == bits);
}

}  // namespace

// After the two early returns, failures are only recorded in msg and status and control runs on to
// the common tail, which writes the outputs and gives back the job and raster. A new check should
// do the same, since a return in the middle would skip that cleanup.
int64_t jpgDecoder(uint8_t* pbyImageId, const uint8_t* pJFIF, uint8_t** pImage, uint64_t ulJFIFSize,
                   int64_t lPosY, int64_t lStripLines, int64_t lRGBChannelSeq, int64_t* plBitsPerPixel,
                   int64_t* plWidth, int64_t* plHeight, int64_t* plBytesPerLine, int64_t* plXResolution,
                   int64_t* plYResolution, int64_t* pStatus, int64_t* plLinesDecoded,
                   const JpgStripClaim* claim)
{
    JPG_LOG_STEP("In\n");
    // Cleared ahead of the early returns, so a refused call reports no decoded lines.
    setIf(plLinesDecoded, 0);
    if (!pStatus) return SS_BITSUNSUPPORTED;
    if (!pbyImageId) return fail(pStatus, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    // The work is done on this wider copy. The caller's byte changes only in the tail, which is
    // how a failed later strip can leave it as given.
    int32_t id = *pbyImageId;
    int64_t bits = 0, width = 0, height = 0, bpl = 0, xRes = 0, yRes = 0;
    int64_t msg = SS_SUCCESS, status = ERR_NONE;
    bool allocated = false;
    uint8_t* raster = pImage ? *pImage : nullptr;

    if (!pImage || !pJFIF || !plWidth || !plBitsPerPixel || !plBytesPerLine || !plHeight) {
        JPG_LOG_ERROR("Error!!ID=%d, Bad value: pJFIF=%p, pImage=%p\n", id, static_cast<const void*>(pJFIF),
                      static_cast<void*>(pImage));
        msg = SS_BITSUNSUPPORTED, status = ERR_NULLDESCRIPTOR;
    } else if (ulJFIFSize == 0 || ulJFIFSize > 0xFFFFFFFFull || lPosY < 0 || lStripLines < 0) {
        // The job layer takes the size as 32 bits, so a longer stream has to be refused here
        // before the cast below would shorten it.
        JPG_LOG_ERROR("Error!!ID=%d, Bad value: ulJFIFSize=%d, lPosY=%d\n", id, int32_t(ulJFIFSize),
                      int32_t(lPosY));
        msg = SS_BITSUNSUPPORTED, status = ERR_ILLEGALDATA;
    } else {
        int64_t streamBits = 0;
        // The parse writes straight into the locals through these pointers. The MCU and strip
        // facts are not needed for decoding, so their places stay null.
        JpgHeaderFacts facts{&streamBits, &width, &height, &xRes, &yRes, nullptr, nullptr, nullptr, nullptr, nullptr};
        const bool ended = lPosY != 0 && !jpgHoldsImageId(id);
        int32_t r = ended       ? JPGMsg_Ok
                    : lPosY == 0 ? KZJPGWriteJFIF(&id, pJFIF, uint32_t(ulJFIFSize), 0, facts)
                                 : KZJPGGetJFIFInfo(&id, facts);
        int32_t code = 0;
        // The output depth has to be known before ContinuesJob runs, since a claim holds the
        // output bits and not the stream's own depth.
        if (!ended && r == JPGMsg_Ok) outputLayout(streamBits, lRGBChannelSeq, bits, code);
        if (ended) {
            // A later strip of a page whose job is gone (released, reclaimed, emptied by
            // the last TerminateLib): never another page's lines.
            JPG_LOG_ERROR("Error!!ID=%d, The page's job is no longer held.\n", id);
            msg = SS_ILLEGALDATA, status = ERR_STREAMENDED;
        } else if (r == JPGMsg_Ok && lPosY != 0 && !ContinuesJob(*jpgJobOf(id), pJFIF, ulJFIFSize, lPosY, claim, width, height,
                                                                bits)) {
            // The decoder goes on from where the job stopped: a strip asked again, skipped
            // to or past the page, of another stream, or of another page whose job took the
            // id, would be answered with other lines.
            JPG_LOG_ERROR("Error!!ID=%d, The strip does not continue the job: lPosY=%d, next line=%d\n", id,
                          int32_t(lPosY), jpgJobOf(id)->nextLine);
            msg = SS_ILLEGALDATA, status = ERR_STREAMENDED;
        } else if (r != JPGMsg_Ok) {
            msg = jpgGetKZMessage(r, &status);
        } else if ((streamBits != 8 && streamBits != 24 && streamBits != 32) || width < 1 || width > 65535 ||
                   height < 1 || height > 65535) {
            // Reached when the stream depth is not 8, 24 or 32, or a side is outside 1 to 65535,
            // the range a 16-bit frame header field can state. The size arithmetic below relies on
            // these limits.
            JPG_LOG_ERROR("Error!!ID=%d, Wrong Jpeg calling sequence.\n", id);
            msg = SS_ILLEGALDATA, status = ERR_UNKNOWNFAIL;
        } else if (lPosY == 0 && !jpgScanHoldsPage(*jpgJobOf(id))) {
            // The raster is sized by the header: a scan that cannot hold the declared page
            // is refused before the raster is taken, whatever follows its end marker.
            JPG_LOG_ERROR("Error!!ID=%d, Scan data too short for %dx%d\n", id, int32_t(width), int32_t(height));
            msg = SS_ILLEGALDATA, status = ERR_ILLEGALDATA;
        } else {
            // Rounded up to whole bytes, with no further line padding: 5 pixels of 24 bits are 120
            // bits, so (120 + 7) / 8 = 15 bytes. The largest line, 65535 pixels of 32 bits, is
            // 262,140 bytes and fits the int32_t cast below.
            bpl = (bits * width + 7) / 8;
        }
        // A position at or below the page's last line decodes nothing: no raster is taken and the
        // decoded line count stays 0.
        if (msg == SS_SUCCESS && lPosY < height) {
            int64_t lines = lStripLines;
            if (lStripLines == 0 || lStripLines >= height) {
                lines = height;
                if (lPosY != 0) msg = SS_BITSUNSUPPORTED, status = ERR_ILLEGALDATA;
            } else if (lPosY + lStripLines < height && lStripLines % 16 != 0) {
                msg = SS_BITSUNSUPPORTED, status = ERR_ILLEGALDATA;
            }
            if (msg != SS_SUCCESS)
                JPG_LOG_ERROR("Error!!ID=%d, Wrong Jpeg decoding lines: lPosY=%d, lStripLines=%d\n", id,
                              int32_t(lPosY), int32_t(lStripLines));
            if (msg == SS_SUCCESS && !raster) {
                // Computed in 64 bits because 65535 lines of 262,140 bytes are about 17 GB, more
                // than 32 bits can hold.
                uint64_t size = uint64_t(lines) * uint64_t(bpl);
                raster = static_cast<uint8_t*>(jpgAllocateRetryExt(size, kAllocZeroFill));
                if (!raster) {
                    JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", id, JPGMsg_Memory,
                                  int32_t(size));
                    msg = SS_LOWMEMORY, status = ERR_LOWMEMORY;
                } else {
                    // Marks the raster as this call's own. The tail frees it on failure only with
                    // this mark, so a caller's block is left alone.
                    allocated = true;
                    *pImage = raster;
                }
            }
            if (msg == SS_SUCCESS) {
                int32_t decoded = 0;
                r = KZJPGJpegDecoderStrip(&id, raster, int32_t(bits), code, int32_t(lPosY), int32_t(lines),
                                          int32_t(bpl), &decoded);
                msg = jpgGetKZMessage(r, &status);
                // Passed on even when the message is a failure, so the caller can tell how many
                // lines came out whole.
                setIf(plLinesDecoded, decoded);
                // The job is kept while lines remain: for a height of 100, the strip 64 to 96
                // keeps it and the strip from 96 on releases it.
                if (msg >= 0 && lPosY + lines >= height) KZJPGResetJpeg(&id);
            }
        }
    }
    // A call that failed before the line size was known reports 0 bits, even if the layout had
    // already been chosen. The width, height and resolutions below are given as far as they were
    // read, also on failure.
    setIf(plBitsPerPixel, msg < 0 && bpl == 0 ? 0 : bits);
    setIf(plWidth, width);
    setIf(plHeight, height);
    setIf(plBytesPerLine, bpl);
    setIf(plXResolution, xRes);
    setIf(plYResolution, yRes);
    if (msg < 0) {
        // A later strip that fails leaves the page's job as it was, so that the strip
        // can be asked again; a first strip takes its job back.
        if (lPosY == 0) {
            KZJPGResetJpeg(&id);
            *pbyImageId = 0;
        }
        if (allocated) {
            // The pointer is cleared along with the free, so the caller neither uses the block nor
            // frees it a second time.
            FreeMemory(raster);
            *pImage = nullptr;
        }
    } else {
        *pbyImageId = uint8_t(id < 1 ? 0 : id);
        // A page decoded in strips keeps its job from call to call.
        jpgKeepImageId(id);
    }
    *pStatus = status;
    JPG_LOG_STEP("Out: *pStatus=%d\n", int32_t(status));
    JPG_LOG_STEP("MSGOut: %d\n", int32_t(msg));
    return msg;
}

// Finds the byte layout with the same outputLayout the decoder uses, so both agree on where the
// colour bytes lie.
void jpgWhitenLines(uint8_t* pImage, int64_t lBitsPerPixel, int64_t lRGBChannelSeq, int64_t lWidth,
                    int64_t lBytesPerLine, int64_t lines)
{
    if (!pImage || lWidth < 1 || lines < 1) return;
    int64_t bits = 0;
    int32_t code = 0;
    outputLayout(lBitsPerPixel == 8 ? 8 : 24, lRGBChannelSeq, bits, code);
    // The depth must be the one this sequence yields, otherwise nothing is written: 32 bits with
    // sequence 1 gives a 24-bit layout and returns here.
    if (bits != lBitsPerPixel) return;
    int32_t pos[4] = {0, 1, 2, 3};
    if (bits == 32 && jpgGetRGBChannelSequence(4, code, pos) != JPGMsg_Ok) return;
    for (int64_t y = 0; y < lines; ++y) {
        uint8_t* line = pImage + y * lBytesPerLine;
        if (bits != 32) {
            // Covers the pixels only, so bytes between the last pixel and the next line keep their
            // value.
            std::memset(line, 0xFF, size_t(lWidth * bits / 8));
            continue;
        }
        // The first three entries of pos are the places of the colour bytes within the pixel. The
        // fourth entry is left out on purpose, as that byte must stay unchanged.
        for (int64_t x = 0; x < lWidth; ++x)
            for (int c = 0; c < 3; ++c) line[4 * x + pos[c]] = 0xFF;
    }
}

JpgQualityByte jpgQualityByteOf(int64_t lQuality)
{
    static const int32_t kSampling[8] = {0x20, 0x10, 0x30, 0x20, -1, -1, -1, -1};
    // Spreads steps 0 to 15 over qualities 20 to 98, multiplying before the integer division to
    // keep precision. For 0x25, step 5 gives 20 + 390 / 15 = 46 and selector 2 gives sampling
    // 0x30. Both masks keep the index in range for any input.
    return {20 + (78 * int32_t(lQuality & 15)) / 15, kSampling[(lQuality >> 4) & 7]};
}

JpgMcuSize jpgEncoderMcu(int64_t lQuality, int64_t lBitsPerPixel)
{
    const int32_t sampling = jpgQualityByteOf(lQuality).sampling;
    // The -1 of a refused selector is no sampling code, so 0 is asked for in its place.
    return jpgEncodingMcu(sampling < 0 ? 0 : sampling, int32_t(lBitsPerPixel));
}

// The raster is first coded into a job, because the stream's size is known only afterwards. Then
// the destination is approved or allocated, and last the stream is copied out of the job.
int64_t jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, int64_t lCompactMode, int64_t lQuality,
                   int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                   int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                   uint64_t* pulJFIFSize, int64_t* pStatus, const JpgStreamPlace& place)
{
    JPG_LOG_STEP("In\n");
    const auto [quality, sampling] = jpgQualityByteOf(lQuality);
    if (lChannelSeq < 0 || lChannelSeq > 5) return fail(pStatus, SS_NOTSUPPORT, ERR_BADSCANMODE);
    if (!pStatus || !pulJFIFSize) {
        JPG_LOG_ERROR("Error!!Bad value\n");
        return SS_BITSUNSUPPORTED;
    }
    *pulJFIFSize = 0;
    if (!pJFIF || !pImage) {
        JPG_LOG_ERROR("Error!!Bad value: pImage=%p, pJFIF=%p\n", static_cast<const void*>(pImage),
                      static_cast<void*>(pJFIF));
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    }
    // The division needs no rounding up, as the depths accepted below are whole bytes. The upper
    // bound is there because the line size is handed on as int32_t.
    if (lHeight <= 0 || lWidth <= 0 || lBytesPerLine < (lWidth * lBitsPerPixel) / 8 ||
        lBytesPerLine > 0x7FFFFFFF) {
        JPG_LOG_ERROR("Error!!Bad value: lWidth=%d, lHeight=%d, lBytesPerLine=%d\n", int32_t(lWidth),
                      int32_t(lHeight), int32_t(lBytesPerLine));
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    if (sampling < 0) {
        JPG_LOG_ERROR("Error!!Bad value: lKZJpgSampling=%d, lKZQuality=%d\n", 255, quality);
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    if (lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        JPG_LOG_ERROR("Error!!Bad value: lBitsPerPixel=%d\n", int32_t(lBitsPerPixel));
        return fail(pStatus, SS_NOTSUPPORT, ERR_BADSCANMODE);
    }
    // These sequences need a four-byte pixel, which a 24-bit raster does not have.
    if (lBitsPerPixel == 24 && jpgChannelSequenceNeedsFourBytes(int32_t(lChannelSeq))) {
        JPG_LOG_ERROR("Error!!Bad value: lChannelSeq=%d, lBitsPerPixel=%d\n", int32_t(lChannelSeq), 24);
        return fail(pStatus, SS_NOTSUPPORT, ERR_BADSCANMODE);
    }

    // The job's id goes back however the encoding ends, so no failure keeps it.
    struct HeldId {
        // Stays 0 until the encoder call fills it in. The destructor then releases the job on
        // whichever path leaves the function.
        int32_t id = 0;
        ~HeldId() { KZJPGResetJpeg(&id); }
    } held;
    // This must be a reference: with a copy, the destructor would not see the id the encoder call
    // assigned.
    int32_t& id = held.id;
    uint32_t size = 0;
    int64_t msg, status = ERR_NONE;
    bool allocated = false;
    // Sides above 65535 are passed as 65536 so that the cast to 32 bits cannot wrap them into a
    // valid size. A width of 4,294,967,396 would otherwise arrive as 100.
    int32_t r = KZJPGJpegEncoder(&id, lCompactMode ? 1 : 0, sampling, quality, int32_t(lBitsPerPixel),
                                 int32_t(lChannelSeq), int32_t(lWidth > 65535 ? 65536 : lWidth),
                                 int32_t(lHeight > 65535 ? 65536 : lHeight), int32_t(lXResolution),
                                 int32_t(lYResolution));
    if (r == JPGMsg_Ok) r = KZJPGWriteImage(&id, pImage, int32_t(lBytesPerLine), &size);
    msg = jpgGetKZMessage(r, &status);
    // A success without any bytes is turned into a failure, so the caller does not receive an
    // empty stream as a result.
    if (msg >= 0 && size == 0) msg = SS_UNKNOWNFAIL, status = ERR_ILLEGALDATA;
    uint64_t placed = 0;
    // Runs once the size is final and before anything is written to the destination, so a refusal
    // leaves the caller's block untouched.
    if (msg >= 0 && place && !place(size, &placed)) msg = SS_ILLEGALINPUTBUFFER, status = ERR_ILLEGALINPUTBUFFER;
    if (msg >= 0 && !*pJFIF) {
        *pJFIF = static_cast<uint8_t*>(jpgAllocateRetryExt(uint64_t(size) + kSpareBehindStream));
        if (!*pJFIF) {
            JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_Memory,
                          int32_t(uint64_t(size) + kSpareBehindStream));
            msg = SS_LOWMEMORY, status = ERR_LOWMEMORY;
        } else {
            allocated = true;
        }
    }
    if (msg >= 0) {
        // A caller's block holds the raster's bytes (3 a colour pixel) and the spare behind
        // a stream: a longer stream is refused rather than written past it.
        const uint64_t room = allocated ? size
                              : place ? placed
                                      : uint64_t(lWidth) * uint64_t(lHeight) * (lBitsPerPixel == 8 ? 1 : 3) +
                                            kSpareBehindStream;
        // For a caller's block without place, a 100 x 50 colour raster gives 100 * 50 * 3 +
        // 4,000,000 = 4,015,000 bytes of room. A 32-bit raster also counts 3 bytes a pixel.
        r = KZJPGReadJFIF(&id, *pJFIF, room);
        msg = jpgGetKZMessage(r, &status);
    }
    if (msg < 0) {
        size = 0;
        if (allocated) {
            FreeMemory(*pJFIF);
            *pJFIF = nullptr;
        }
    }
    *pulJFIFSize = size;
    *pStatus = status;
    JPG_LOG_STEP("Out: *pulJFIFSize=%u\n", size);
    JPG_LOG_STEP("MSGOut: %d\n", int32_t(msg));
    return msg;
}

int64_t jpgGetJFIFImageInfo(const uint8_t* pJFIF, uint64_t ulJFIFSize, int64_t* plBitsPerPixel,
                            int64_t* plWidth, int64_t* plHeight, int64_t* plXResolution,
                            int64_t* plYResolution, int64_t* plMCUCount, int64_t* plStripCount,
                            int64_t* plStripMCUCount, int64_t* plMCUWidth, int64_t* plMCUHeight,
                            int64_t* pStatus)
{
    if (!pStatus) return SS_BITSUNSUPPORTED;
    if (!pJFIF || !plBitsPerPixel || !plWidth || !plHeight) {
        JPG_LOG_ERROR("Error!!ID=0, Bad value: pJFIF=%p, plBitsPerPixel=%p\n", static_cast<const void*>(pJFIF),
                      static_cast<void*>(plBitsPerPixel));
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    }
    if (ulJFIFSize == 0 || ulJFIFSize > 0xFFFFFFFFull) {
        JPG_LOG_ERROR("Error!!ID=0, Bad value: ulJFIFSize=%d\n", int32_t(ulJFIFSize));
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    JpgHeaderFacts facts{plBitsPerPixel, plWidth, plHeight, plXResolution, plYResolution,
                         plMCUCount, plStripCount, plStripMCUCount, plMCUWidth, plMCUHeight};
    // Cleared before the parse, so facts that a damaged header never reaches read as 0 and not as
    // the caller's old values. Null outputs are passed over by setIf.
    for (int64_t* out : {plBitsPerPixel, plWidth, plHeight, plXResolution, plYResolution, plMCUCount,
                         plStripCount, plStripMCUCount, plMCUWidth, plMCUHeight})
        setIf(out, 0);
    // Called without an id, unlike the decoder's parse, so the caller gets no job to release
    // afterwards.
    int32_t r = KZJPGWriteJFIF(nullptr, pJFIF, uint32_t(ulJFIFSize), 1, facts);
    return jpgGetKZMessage(r, pStatus);
}

void jpgReset(uint8_t* pbyImageId, int64_t bAll)
{
    if (!pbyImageId && !bAll) return;
    // The id -1 stands for all jobs. With bAll set the byte is not read, so it may be null.
    int32_t id = bAll ? -1 : *pbyImageId;
    JPG_LOG_STEP("In: id=%d, bAll=%d\n", id, int32_t(bAll != 0));
    KZJPGResetJpeg(&id);
    if (pbyImageId) *pbyImageId = 0;
}

int64_t jpgAssign(uint8_t* pbyImageId, int64_t* pStatus)
{
    if (!pStatus) {
        JPG_LOG_ERROR("Error!!Bad value\n");
        return SS_BITSUNSUPPORTED;
    }
    if (!pbyImageId) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    // The old job goes before a new id is taken. As jpgReset also clears the byte, a failed
    // assignment leaves 0 there and not the id of a released job.
    jpgReset(pbyImageId, 0);
    int32_t id = 0;
    int64_t msg = jpgGetKZMessage(jpgAssignImageId(&id), pStatus);
    if (msg >= 0) *pbyImageId = uint8_t(id);
    return msg;
}

void jpgDecoderRun() {}
void jpgDecoderStop() {}
void jpgEncoderRun() {}
void jpgEncoderStop() {}
int64_t jpgDoRunIntelJpeg()
{
    return 0;
}

int64_t jpgWriteEXIFImageInfo(const uint8_t* pJFIFSrc, uint64_t ulJFIFSizeSrc, uint8_t** pJFIFDst,
                              uint64_t* pulJFIFSizeDst, const EXIFInfo* pInfo, int64_t* pStatus)
{
    if (!pStatus) {
        JPG_LOG_ERROR("Error!!Bad value\n");
        return SS_BITSUNSUPPORTED;
    }
    if (!pJFIFDst || !pJFIFSrc || !pInfo || !pulJFIFSizeDst) {
        JPG_LOG_ERROR("Error!!Bad value: pJFIFSrc=%p, pJFIFDst=%p, pulJFIFSizeDst=%p\n",
                      static_cast<const void*>(pJFIFSrc), static_cast<void*>(pJFIFDst),
                      static_cast<void*>(pulJFIFSizeDst));
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    }
    // The limit leaves room for the spare, so the destination size computed below stays within 32
    // bits.
    if (ulJFIFSizeSrc == 0 || ulJFIFSizeSrc > 0xFFFFFFFFull - kSpareBehindStream) {
        JPG_LOG_ERROR("Error!!Bad value.\n");
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    bool allocated = false;
    if (!*pJFIFDst) {
        *pJFIFDst = static_cast<uint8_t*>(jpgAllocateRetryExt(ulJFIFSizeSrc + kSpareBehindStream));
        if (!*pJFIFDst) {
            JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %d\n", JPGMsg_Memory,
                          int32_t(ulJFIFSizeSrc + kSpareBehindStream));
            return fail(pStatus, SS_LOWMEMORY, ERR_LOWMEMORY);
        }
        allocated = true;
    }
    // The job layer is given a zeroed copy and not the caller's record, whose texts may fill their
    // fields without a terminator.
    PrivateExif record{};
    copyText(record.info.Software, pInfo->Software);
    copyText(record.info.Artist, pInfo->Artist);
    uint32_t size = 0;
    int32_t r = KZJPGWriteEXIFImageInfo(&record.info, pJFIFSrc, uint32_t(ulJFIFSizeSrc), *pJFIFDst, &size);
    int64_t msg = jpgGetKZMessage(r, pStatus);
    *pulJFIFSizeDst = msg >= 0 ? size : 0;
    // Only a destination allocated by this call is freed. A caller's block may be the source
    // itself and stays with the caller.
    if (msg < 0 && allocated) {
        FreeMemory(*pJFIFDst);
        *pJFIFDst = nullptr;
    }
    return msg;
}

int64_t jpgReadEXIFImageInfo(const uint8_t* pJFIF, uint64_t ulJFIFSize, EXIFInfo* pInfo, int64_t* pStatus)
{
    if (!pStatus) {
        JPG_LOG_ERROR("Error!!Bad value\n");
        return SS_BITSUNSUPPORTED;
    }
    if (!pInfo || !pJFIF) {
        JPG_LOG_ERROR("Error!!Bad pointer.\n");
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    }
    if (ulJFIFSize == 0 || ulJFIFSize > 0xFFFFFFFFull) {
        JPG_LOG_ERROR("Error!!Bad value.\n");
        return fail(pStatus, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    }
    // The texts are read into a private record and copied out only on success, so a read that
    // fails halfway cannot leave pInfo partly changed.
    PrivateExif record{};
    int64_t msg = jpgGetKZMessage(KZJPGReadEXIFImageInfo(&record.info, pJFIF, uint32_t(ulJFIFSize)), pStatus);
    if (msg >= 0) {
        copyText(pInfo->Software, record.info.Software);
        copyText(pInfo->Artist, record.info.Artist);
    }
    return msg;
}
