// This file is the codec's job layer: image ids and their jobs, the checks of the
// strip calls around the decoder and encoder cores, and the message mapping.
#include "imagelib/jpeg/jpg_jobs.h"

#include "imagelib/services/call_scope.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/stream_slots.h"
#include "imagelib/jpeg/jpg_decoder.h"
#include "imagelib/jpeg/jpg_encoder.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_segments.h"

#include <cstring>

namespace {

constexpr uint32_t kMiB = 0x100000;

// The memory must come zero-filled: jpgResetJpeg frees the job's pointers before it sets the
// cleared state, so stray bytes there would be freed as blocks. Returns null when memory is short.
JPGJob* newJob()
{
    auto* job = static_cast<JPGJob*>(jpgAllocateRetry(sizeof(JPGJob), kAllocZeroFill));
    if (job) jpgResetJpeg(job);
    return job;
}

// The blocks go before the record, because the record holds the only pointers to them. Null is
// accepted, so the error paths may call this before a job exists.
void freeJob(JPGJob* job)
{
    if (!job) return;
    jpgResetJpeg(job);
    jpgFree(job);
}

// The slot table calls this to end an entry. Nulling the reference keeps the slot from pointing at
// freed memory.
void releaseJob(JPGJob*& job)
{
    freeJob(job);
    job = nullptr;
}

// Every codec job, decoding and encoding alike, under an id of the table; the strip
// sequences left between calls share its slots.
StreamSlots<JPGJob*>& Jobs()
{
    static StreamSlots<JPGJob*> jobs(kJpgMaxImageId, releaseJob);
    return jobs;
}

// The range test comes before the cast, since uint8_t(257) would be 1 and match a different job. A
// true result means the id is taken; its slot may still hold a null job.
bool validId(int32_t id)
{
    return id >= 1 && id <= 255 && Jobs().Find(uint8_t(id));
}

// Copies the job's header facts to the caller's pointers, skipping null ones, so a caller passes
// only those it wants. bitsPerPixel is precision times components: 8 * 3 gives 24.
void writeFacts(const JPGJob& job, const JpgHeaderFacts& f)
{
    auto put = [](int64_t* out, int64_t v) {
        if (out) *out = v;
    };
    auto positive = [](int32_t v) { return int64_t(v < 0 ? 0 : v); };
    put(f.bitsPerPixel, int64_t(job.precision) * job.nf);
    put(f.width, job.width);
    put(f.height, job.height);
    put(f.xResolution, job.xResolution);
    put(f.yResolution, job.yResolution);
    // Partial MCUs at the right and bottom edges count as whole ones: 100 x 50 pixels with 16 x 16
    // MCUs give 7 * 4 = 28. The count stays 0 when an MCU side is not positive, which also avoids
    // dividing by zero.
    int64_t mcus = 0;
    if (job.mcuWidth > 0 && job.mcuHeight > 0)
        mcus = int64_t((job.height + job.mcuHeight - 1) / job.mcuHeight) *
               ((job.width + job.mcuWidth - 1) / job.mcuWidth);
    put(f.mcuCount, mcus);
    put(f.stripCount, positive(job.segmentCount));
    put(f.stripMcuCount, job.restartInterval);
    put(f.mcuWidth, positive(job.mcuWidth));
    put(f.mcuHeight, positive(job.mcuHeight));
}

// Strip requests must start on an MCU row and, unless they reach the last line, span
// a multiple of 16 lines, so that every MCU row falls wholly inside one request.
bool stripLinesUp(const JPGJob& job, int32_t posY, int32_t lines)
{
    // Zero lines pass this test and the next one, so an empty request counts as lined up.
    if (posY < 0 || posY >= job.height || lines < 0 || lines > job.height) return false;
    if (int64_t(posY) + lines < job.height && lines % 16 != 0) return false;
    return job.mcuHeight > 0 && posY % job.mcuHeight == 0;
}

// The decoding job keeps the stream it was parsed from, so that a later strip is known
// to continue it by all of its bytes.
int32_t keepStream(JPGJob* job, const uint8_t* stream, uint32_t length)
{
    // The copy belongs to the job and is freed by jpgResetJpeg. On failure the stream stays null
    // with length 0, and the caller drops the job.
    job->stream = static_cast<uint8_t*>(jpgAllocateRetry(length));
    if (!job->stream) {
        JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %u\n", JPGMsg_Memory, length);
        return JPGMsg_Memory;
    }
    std::memcpy(job->stream, stream, length);
    job->streamLength = length;
    return JPGMsg_Ok;
}

}  // namespace

// Frees every block the job owns but not the record itself, which freeJob does. A new owning
// pointer in JPGJob must be freed here and also listed in KeepJobBlocks.
void jpgResetJpeg(JPGJob* job)
{
    if (!job) return;
    jpgFree(job->output);
    jpgFreeECS(job->firstSegment);
    for (int i = 0; i < 4; ++i) {
        jpgFree(job->quant[i]);
        jpgFree(job->dc[i]);
        jpgFree(job->ac[i]);
    }
    jpgFree(job->zeroPosition);
    jpgFree(job->fastTables);
    jpgFree(job->stream);
    // Clearing comes after the frees and leaves every pointer null, so a second reset finds
    // nothing to free twice.
    std::memset(job, 0, sizeof(*job));
    job->mcuWidth = 8;
    job->mcuHeight = 8;
    // Slot 0 is a real table number, so an unset slot has to be -1. Filling with memset works
    // because the elements are single bytes.
    std::memset(job->quantSlot, -1, sizeof(job->quantSlot));
    std::memset(job->dcSlot, -1, sizeof(job->dcSlot));
    std::memset(job->acSlot, -1, sizeof(job->acSlot));
}

namespace {

// A job that holds an id lasts from call to call (a decoder's strips) until it is reset:
// a failed call keeps every block of it.
void KeepJobBlocks(uint64_t)
{
    Jobs().ForEach([](JPGJob*& job) {
        // An id can be taken before its job is stored: the encoder assigns the id first and then
        // allocates the job, which may fail.
        if (!job) return;
        KeepAcrossCalls(job);
        KeepAcrossCalls(job->output);
        // Both the node and its data buffer are separate allocations, so each is marked on its
        // own.
        for (JPGECS* s = job->firstSegment; s; s = s->next) {
            KeepAcrossCalls(s);
            KeepAcrossCalls(s->data);
        }
        for (int i = 0; i < 4; ++i) {
            KeepAcrossCalls(job->quant[i]);
            KeepAcrossCalls(job->dc[i]);
            KeepAcrossCalls(job->ac[i]);
        }
        KeepAcrossCalls(job->zeroPosition);
        KeepAcrossCalls(job->fastTables);
        KeepAcrossCalls(job->stream);
    });
}

// The initializer exists for its side effect, adding the hook when the program's static objects
// are set up. Jobs() builds its table at first use, so the hook does not depend on initialization
// order.
[[maybe_unused]] const bool gHookAdded = (AddFailedCallHook(KeepJobBlocks), true);

}  // namespace

// Lengths are compared first, so memcmp never reads past the shorter buffer. A job without a kept
// stream, such as an encoding job, matches nothing.
bool jpgIsJobStream(const JPGJob& job, const uint8_t* stream, uint64_t length)
{
    return stream && job.stream && length == job.streamLength && std::memcmp(stream, job.stream, length) == 0;
}

// Compares the collected data with the least a page of this size can take, as a cheap test for a
// stream cut short. A page of 28 MCUs needs 56 bits, so 7 bytes over all segments pass and 6 do
// not. True means only that the lower bound is met, not that the data decode.
bool jpgScanHoldsPage(const JPGJob& job)
{
    if (job.mcuWidth < 1 || job.mcuHeight < 1 || job.width < 1 || job.height < 1) return false;
    const uint64_t mcus = uint64_t((job.height + job.mcuHeight - 1) / job.mcuHeight) *
                          uint64_t((job.width + job.mcuWidth - 1) / job.mcuWidth);
    uint64_t bytes = 0;
    for (const JPGECS* s = job.firstSegment; s; s = s->next) bytes += s->size;
    return bytes >= jpgLeastScanBytes(mcus);
}

// A coded block holds at least one DC and one AC Huffman code of one bit or more each, hence two
// bits per unit, rounded up to bytes: 5 units give (10 + 7) / 8 = 2. Counting an MCU as one unit
// keeps this a lower bound, as it has at least one block.
uint64_t jpgLeastScanBytes(uint64_t units)
{
    return (units * 2 + 7) / 8;
}

// Null means either that the id is not taken or that no job is stored under it yet. The pointer
// stays the table's and dies with the next reset of that id.
JPGJob* jpgJobOf(int32_t id)
{
    return validId(id) ? *Jobs().Find(uint8_t(id)) : nullptr;
}

// Unlike jpgJobOf, this is also true for a taken id whose job has not been stored yet.
bool jpgHoldsImageId(int32_t id)
{
    return validId(id);
}

void jpgKeepImageId(int32_t id)
{
    if (validId(id)) Jobs().Keep(uint8_t(id));
}

// Ends the job under the id, or all jobs for -1, and sets the caller's id to 0 so that a stale
// number cannot reach a job later started under it. Other values only become 0. It returns
// JPGMsg_Ok in every case, null included, so error paths call it without checking first.
int32_t KZJPGResetJpeg(int32_t* pnJPGImageId)
{
    if (!pnJPGImageId) {
        JPG_LOG_JOB("Message: null image Id pointer.\n");
        return JPGMsg_Ok;
    }
    JPG_LOG_JOB("In: pnJPGImageId[0]=%d\n", *pnJPGImageId);
    if (*pnJPGImageId == -1)
        Jobs().Clear();
    else if (*pnJPGImageId >= 1 && *pnJPGImageId <= 255)
        Jobs().End(uint8_t(*pnJPGImageId));
    *pnJPGImageId = 0;
    JPG_LOG_JOB("Out: pnJPGImageId[0]=%d\n", 0);
    return JPGMsg_Ok;
}

// The value found in *pnJPGImageId counts as an old id and is reset first, so callers must set it
// beforehand: 0 ends nothing, a taken id ends that job and -1 ends all. If no id is free, it is
// left at 0.
int32_t jpgAssignImageId(int32_t* pnJPGImageId)
{
    if (!pnJPGImageId) {
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", JPGMsg_WrongParam);
        return JPGMsg_WrongParam;
    }
    // Resetting before Begin gives the old job's slot back, so a caller replacing its own job can
    // succeed even when the table was full.
    KZJPGResetJpeg(pnJPGImageId);
    uint8_t id = 0;
    if (Jobs().Begin(&id)) {
        *pnJPGImageId = id;
        JPG_LOG_JOB("Out: pnJPGImageId[0]=%d\n", id);
        return JPGMsg_Ok;
    }
    JPG_LOG_ERROR("Error!!Busy...MSGOut: %d\n", JPGMsg_NoFreeId);
    return JPGMsg_NoFreeId;
}

// Parses a stream into a new job. With nDoReadInfoOnly the job serves only to fill the facts and
// is freed; otherwise it goes under an id for the strip decoder. The id may be null only in the
// info-only case.
int32_t KZJPGWriteJFIF(int32_t* pnJPGImageId, const uint8_t* pJFIF, uint32_t ulJFIFSize,
                       int32_t nDoReadInfoOnly, const JpgHeaderFacts& facts)
{
    JPG_LOG_JOB("In: pJFIF=%p, ulJFIFSize=%u, nDoReadInfoOnly=%d\n", static_cast<const void*>(pJFIF),
                ulJFIFSize, nDoReadInfoOnly);
    int32_t result = JPGMsg_Ok;
    JPGJob* job = nullptr;
    if ((!nDoReadInfoOnly && !pnJPGImageId) || ulJFIFSize == 0 || !pJFIF || !facts.width ||
        !facts.bitsPerPixel || !facts.height) {
        result = JPGMsg_WrongParam;
    } else if (!(job = newJob())) {
        result = JPGMsg_Memory;
        JPG_LOG_ERROR("Error!!MSGOut: %d, Allocate size: %d\n", result, int32_t(sizeof(JPGJob)));
    } else {
        result = jpgReadJFIFInfo(job, pJFIF, ulJFIFSize, nDoReadInfoOnly);
        // Facts are written as soon as the header is parsed, so the caller can find them filled
        // even when copying the stream or getting an id then fails.
        if (result == JPGMsg_Ok) writeFacts(*job, facts);
        if (result == JPGMsg_Ok && !nDoReadInfoOnly) result = keepStream(job, pJFIF, ulJFIFSize);
    }
    if (nDoReadInfoOnly) {
        freeJob(job);
    } else if (result == JPGMsg_Ok) {
        // The id is asked for only once the job is complete. Until the job is stored in its slot
        // this function owns it and must free it on failure; afterwards the table does.
        result = jpgAssignImageId(pnJPGImageId);
        if (result == JPGMsg_Ok) {
            *Jobs().Find(uint8_t(*pnJPGImageId)) = job;
            // Decoding starts at the first segment; the strip calls move on from there.
            job->currentSegment = job->firstSegment;
        } else {
            freeJob(job);
        }
    } else {
        freeJob(job);
        // A failed parse also ends whatever job the caller's id named before, so the id comes back
        // as 0 and not as the old job. The pointer may be null here, which the reset accepts.
        KZJPGResetJpeg(pnJPGImageId);
    }
    if (result != JPGMsg_Ok) JPG_LOG_ERROR("Error!!MSGOut: %d\n", result);
    JPG_LOG_JOB("MSGOut: %d\n", result);
    return result;
}

// Reads the facts again from a job that already has an id, without parsing or changing it. An
// unknown id is reported before missing fact pointers are.
int32_t KZJPGGetJFIFInfo(int32_t* pnJPGImageId, const JpgHeaderFacts& facts)
{
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    if (!validId(*pnJPGImageId)) return JPGMsg_WrongSequence;
    if (!facts.width || !facts.bitsPerPixel || !facts.height) return JPGMsg_WrongParam;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    if (!job) return JPGMsg_WrongParam;
    writeFacts(*job, facts);
    return JPGMsg_Ok;
}

// Hands over the finished stream of an encoding job once: the id is reset whatever the result. A
// null or too small buffer therefore loses the stream, so the caller should size it from the
// length the encoder reported.
int32_t KZJPGReadJFIF(int32_t* pnJPGImageId, uint8_t* pJFIF, uint64_t ulJFIFSize)
{
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    int32_t result;
    if (!job || !job->output || job->size == 0)
        result = JPGMsg_WrongSequence;
    else if (!pJFIF || ulJFIFSize < job->size)
        result = JPGMsg_WrongParam;
    else {
        std::memcpy(pJFIF, job->output, job->size);
        result = JPGMsg_Ok;
    }
    KZJPGResetJpeg(pnJPGImageId);
    if (result != JPGMsg_Ok) JPG_LOG_ERROR("Error!!MSGOut: %d\n", result);
    return result;
}

// Decodes lines lPosY to lPosY + lLinesNum - 1 into pBuffer through jpgDecodeStrip. Between strips
// the job keeps its place, and the call that reaches the last line ends the job and sets the id to
// 0.
int32_t KZJPGJpegDecoderStrip(int32_t* pnJPGImageId, uint8_t* pBuffer, int32_t lImgBitsPerPixel,
                              int32_t lImgChannelSeq, int32_t lPosY, int32_t lLinesNum,
                              int32_t lBytesPerLine, int32_t* pLinesDecoded)
{
    if (pLinesDecoded) *pLinesDecoded = 0;
    JPG_LOG_JOB("In: pBuffer=%p, lImgBitsPerPixel=%d, lImgChannelSeq=%d, lPosY=%d, lLinesNum=%d, "
                "lBytesPerLine=%d\n", static_cast<void*>(pBuffer), lImgBitsPerPixel, lImgChannelSeq,
                lPosY, lLinesNum, lBytesPerLine);
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    int32_t result = JPGMsg_Ok;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    // Checked before the job so that bad output formats are refused first. Sequences that need
    // four bytes per pixel cannot be written at 24 bits.
    if ((lImgBitsPerPixel != 8 && lImgBitsPerPixel != 24 && lImgBitsPerPixel != 32) ||
        lImgChannelSeq < 0 || lImgChannelSeq > 5 ||
        (lImgBitsPerPixel == 24 && jpgChannelSequenceNeedsFourBytes(lImgChannelSeq))) {
        result = JPGMsg_WrongParam;
    } else if (!job || !job->firstSegment) {
        result = JPGMsg_WrongSequence;
    } else {
        job->bytesPerPixel = lImgBitsPerPixel / 8;
        // For colour output, sequence 0 is treated as 1; one-byte output keeps the value given.
        job->channelSeq = (lImgChannelSeq == 0 && job->bytesPerPixel > 1) ? 1 : lImgChannelSeq;
        // The product is taken in 64 bits so that a large width cannot wrap round and let a short
        // line pass.
        if (!pBuffer || int64_t(lBytesPerLine) < int64_t(job->bytesPerPixel) * job->width ||
            !stripLinesUp(*job, lPosY, lLinesNum))
            result = JPGMsg_WrongParam;
        else if (job->bytesPerPixel == 1 && job->nf == 3)
            result = JPGMsg_NotSupported;
        else
            result = jpgDecodeStrip(job, pBuffer, lPosY, lLinesNum, lBytesPerLine, pLinesDecoded);
        // Where the decoder stands: only a strip from there on answers the lines asked.
        if (result == JPGMsg_Ok) job->nextLine = lPosY + lLinesNum;
    }
    // A strip refused or short of memory leaves the job as it was (the decoders restore
    // what they moved); damaged data and the last strip end it.
    const bool kept = result == JPGMsg_WrongParam || result == JPGMsg_NotSupported || result == JPGMsg_Memory;
    if (!job || (!kept && (result != JPGMsg_Ok || int64_t(lPosY) + lLinesNum >= job->height)))
        KZJPGResetJpeg(pnJPGImageId);
    if (result != JPGMsg_Ok) JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d\n", *pnJPGImageId, result);
    JPG_LOG_JOB("MSGOut: %d\n", result);
    return result;
}

// Decodes the whole page as a single strip. Starting at 0 with all lines reaches the last line, so
// success always ends the job.
int32_t KZJPGJpegDecoder(int32_t* pnJPGImageId, uint8_t* pBuffer, int32_t lImgBitsPerPixel,
                         int32_t lImgChannelSeq, int32_t lBytesPerLine)
{
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    if (!job) return JPGMsg_WrongSequence;
    return KZJPGJpegDecoderStrip(pnJPGImageId, pBuffer, lImgBitsPerPixel, lImgChannelSeq, 0,
                                 job->height, lBytesPerLine);
}

namespace {

// Component c's sampling factors under a sampling code: component 0 from bits 0x20 (h)
// and 0x10 (v), 1 from 0x08 and 0x04, 2 from 0x02 and 0x01.
void samplingFactors(int32_t lJpgSampling, int c, int8_t* h, int8_t* v)
{
    // Component 0 shifts by 4, 1 by 2 and 2 by 0. Code 48 has bits 0x20 and 0x10 set, so component
    // 0 gets 2 x 2 and the others, whose bits are clear, get 1 x 1.
    const int shift = 2 * (2 - c);
    *h = int8_t((lJpgSampling >> (shift + 1)) & 1 ? 2 : 1);
    *v = int8_t((lJpgSampling >> shift) & 1 ? 2 : 1);
}

}  // namespace

// The MCU is 8 pixels times the largest factor in each direction: code 48 gives 16 x 16 and code 0
// gives 8 x 8. Grey pages ignore the sampling code and always use 8 x 8.
JpgMcuSize jpgEncodingMcu(int32_t lJpgSampling, int32_t bitsPerPixel)
{
    JpgMcuSize mcu{8, 8};
    if (bitsPerPixel == 8) return mcu;
    for (int c = 0; c < 3; ++c) {
        int8_t h, v;
        samplingFactors(lJpgSampling, c, &h, &v);
        mcu.width = 8 * h > mcu.width ? 8 * h : mcu.width;
        mcu.height = 8 * v > mcu.height ? 8 * v : mcu.height;
    }
    return mcu;
}

// Sets up an encoding job and puts its id in *pnJPGImageId; no pixels are read yet. The parameter
// checks all come before the id is assigned, so a refused call leaves the caller's earlier job in
// place.
int32_t KZJPGJpegEncoder(int32_t* pnJPGImageId, int32_t lCompactMode, int32_t lJpgSampling,
                         int32_t lQuality, int32_t bitsPerPixel, int32_t channelSeq, int32_t width,
                         int32_t height, int32_t xResolution, int32_t yResolution)
{
    JPG_LOG_JOB("In: lCompactMode=%d, lJpgSampling=%d, lQuality=%d, bitsPerPixel=%d, channelSeq=%d, "
                "width=%d, height=%d\n", lCompactMode, lJpgSampling, lQuality, bitsPerPixel, channelSeq,
                width, height);
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    if (lJpgSampling != 0 && lJpgSampling != 16 && lJpgSampling != 32 && lJpgSampling != 48)
        return JPGMsg_WrongParam;
    if (lQuality > 100) return JPGMsg_WrongParam;
    if ((bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) || width > 65535 ||
        channelSeq < 0 || channelSeq > 5 || height > 65535 ||
        (bitsPerPixel == 24 && jpgChannelSequenceNeedsFourBytes(channelSeq)))
        return JPGMsg_NotSupported;
    if (height < 0 || width <= 0) return JPGMsg_WrongParam;

    int32_t result = jpgAssignImageId(pnJPGImageId);
    if (result != JPGMsg_Ok) return result;
    JPGJob* job = newJob();
    if (!job) {
        JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate size: %d\n", *pnJPGImageId, JPGMsg_Memory,
                      int32_t(sizeof(JPGJob)));
        // The id is already taken but its slot holds no job, so it has to be given back here.
        KZJPGResetJpeg(pnJPGImageId);
        return JPGMsg_Memory;
    }
    *Jobs().Find(uint8_t(*pnJPGImageId)) = job;
    job->channelSeq = channelSeq;
    job->compact = lCompactMode ? 1 : 0;
    job->bytesPerPixel = bitsPerPixel / 8;
    job->precision = 8;
    job->width = width;
    // Height 0 is stored as the largest height, 65535, and the strip checks then measure against
    // that limit.
    job->height = height == 0 ? 65535 : height;
    job->xResolution = xResolution;
    job->yResolution = yResolution;
    job->frameMarker = 0xC0;

    int tables;
    if (job->bytesPerPixel == 1) {
        job->nf = 1;
        job->adobe = 0;
        job->h[0] = job->v[0] = 1;
        job->quantSlot[0] = job->dcSlot[0] = job->acSlot[0] = 0;
        tables = 1;
    } else {
        job->nf = 3;
        // Only 24-bit input with sequence 0 is stored as plain R, G, B; other colour input leaves
        // the flag at 0.
        job->adobe = (job->bytesPerPixel == 3 && channelSeq == 0) ? 1 : 0;
        // Component 0 has tables of its own in slot 0, while components 1 and 2 share slot 1. Two
        // table sets therefore serve three components.
        const int8_t slots[3] = {0, 1, 1};
        for (int c = 0; c < 3; ++c) {
            job->quantSlot[c] = job->dcSlot[c] = job->acSlot[c] = slots[c];
            samplingFactors(lJpgSampling, c, &job->h[c], &job->v[c]);
        }
        tables = 2;
    }
    const JpgMcuSize mcu = jpgEncodingMcu(lJpgSampling, bitsPerPixel);
    job->mcuWidth = mcu.width;
    job->mcuHeight = mcu.height;
    for (int c = 0; c < job->nf; ++c) {
        // How often a component's samples repeat to fill the MCU. With code 48, component 0 gets
        // 16 / 8 / 2 = 1 and components 1 and 2 get 16 / 8 / 1 = 2.
        job->hUp[c] = int8_t(mcu.width / 8 / job->h[c]);
        job->vUp[c] = int8_t(mcu.height / 8 / job->v[c]);
    }
    for (int t = 0; t < tables; ++t) {
        job->quant[t] = static_cast<JPGQuantTable*>(jpgAllocateRetry(sizeof(JPGQuantTable), kAllocZeroFill));
        job->dc[t] = static_cast<JPGHuffTable*>(jpgAllocateRetry(sizeof(JPGHuffTable), kAllocZeroFill));
        job->ac[t] = static_cast<JPGHuffTable*>(jpgAllocateRetry(sizeof(JPGHuffTable), kAllocZeroFill));
        // A failure is only noted and the loop goes on. The job already sits in its slot, so the
        // reset at the end frees whatever was allocated.
        if (!job->quant[t] || !job->dc[t] || !job->ac[t]) result = JPGMsg_Memory;
    }
    if (result == JPGMsg_Ok) {
        jpgInitBaselineDCTQuantTb(job->quant, lQuality);
        jpgInitBaselineDCTHuffmanTb(job->dc, job->ac);
        // Grey jobs fill only slot 0 and colour jobs slots 0 and 1, so the null tests skip the
        // rest.
        for (int slot = 0; slot < 4; ++slot) {
            if (job->quant[slot]) jpgBuildQuantTb(0, job->quant[slot], 11);
            if (job->dc[slot]) jpgBuildHuffTb(job->dc[slot]);
            if (job->ac[slot]) jpgBuildHuffTb(job->ac[slot]);
        }
        // All coded data start out in this one segment. The call also sets segmentCount, and
        // KZJPGWriteStrip refuses a job where that is 0.
        job->firstSegment = jpgAllocateFirstECS(&job->segmentCount, 2 * kMiB, kMiB);
        if (!job->firstSegment) {
            result = JPGMsg_Memory;
            JPG_LOG_ERROR("Error!!ID=%d, MSGOut: %d, Allocate ECS\n", *pnJPGImageId, result);
        }
        job->currentSegment = job->firstSegment;
        job->restartInterval = 0;
    }
    if (result != JPGMsg_Ok) KZJPGResetJpeg(pnJPGImageId);
    JPG_LOG_JOB("MSGOut: %d\n", result);
    return result;
}

// Checks one strip of pixels and passes it to jpgEncodeStrip. Unlike the decoder's strip call, any
// failure once the job is found ends it, even a mere wrong parameter, so the page has to be
// started again.
int32_t KZJPGWriteStrip(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lPosY,
                        int32_t lLinesNum, int32_t lBytesPerLine, uint32_t* pulJFIFSize)
{
    JPG_LOG_JOB("In: pBuffer=%p, lPosY=%d, lLinesNum=%d, lBytesPerLine=%d\n",
                static_cast<const void*>(pBuffer), lPosY, lLinesNum, lBytesPerLine);
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    if (!job) return JPGMsg_WrongSequence;
    // Only the first strip clears the size; later strips leave the caller's value for the encoder
    // to update.
    if (lPosY < 1 && pulJFIFSize) *pulJFIFSize = 0;
    int32_t result = JPGMsg_Ok;
    // The positions are not used here. The call that fills them serves to refuse a channel
    // sequence that does not fit the pixel size.
    int32_t pos[4];
    if (job->width < 1 || job->width > 65535 || job->height < 1 || job->height > 65535)
        result = JPGMsg_NotSupported;
    else if (!pBuffer || !pulJFIFSize || !stripLinesUp(*job, lPosY, lLinesNum))
        result = JPGMsg_WrongParam;
    else if ((result = jpgGetRGBChannelSequence(job->bytesPerPixel, job->channelSeq, pos)) != JPGMsg_Ok)
        ;
    else if (!job->firstSegment || job->segmentCount == 0)
        result = JPGMsg_WrongSequence;
    else if (int64_t(lBytesPerLine) < int64_t(job->width) * job->bytesPerPixel)
        // Each pixel is read with all its bytes, so a line must hold them all.
        result = JPGMsg_WrongParam;
    else
        result = jpgEncodeStrip(job, pBuffer, lPosY, lLinesNum, lBytesPerLine, pulJFIFSize);
    if (result != JPGMsg_Ok) {
        KZJPGResetJpeg(pnJPGImageId);
        if (pulJFIFSize) *pulJFIFSize = 0;
        JPG_LOG_ERROR("Error!!MSGOut: %d\n", result);
    }
    JPG_LOG_JOB("MSGOut: %d\n", result);
    return result;
}

// Encodes the page as one strip. The buffer must hold job->height lines, which is 65535 for a job
// set up with height 0.
int32_t KZJPGWriteImage(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lBytesPerLine,
                        uint32_t* pulJFIFSize)
{
    if (!pnJPGImageId) return JPGMsg_WrongParam;
    JPGJob* job = jpgJobOf(*pnJPGImageId);
    if (!job) return JPGMsg_WrongSequence;
    return KZJPGWriteStrip(pnJPGImageId, pBuffer, 0, job->height, lBytesPerLine, pulJFIFSize);
}

// Sets up the job and encodes the page in one call. On success the id stays valid and the stream
// is fetched with KZJPGReadJFIF, which then ends the job.
int32_t KZJPGJpegEncoderImage(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lCompactMode,
                              int32_t lJpgSampling, int32_t lQuality, int32_t bitsPerPixel,
                              int32_t channelSeq, int32_t width, int32_t height,
                              int32_t lBytesPerLine, int32_t xResolution, int32_t yResolution,
                              uint32_t* pulJFIFSize)
{
    if (pulJFIFSize) *pulJFIFSize = 0;
    if (!pBuffer || !pulJFIFSize) return JPGMsg_WrongParam;
    int32_t result = KZJPGJpegEncoder(pnJPGImageId, lCompactMode, lJpgSampling, lQuality, bitsPerPixel,
                                      channelSeq, width, height, xResolution, yResolution);
    if (result == JPGMsg_Ok) result = KZJPGWriteImage(pnJPGImageId, pBuffer, lBytesPerLine, pulJFIFSize);
    if (result != JPGMsg_Ok) {
        // KZJPGJpegEncoder leaves the id alone when it refuses a parameter, so this reset makes
        // the id 0 after every failure from either step.
        KZJPGResetJpeg(pnJPGImageId);
        *pulJFIFSize = 0;
    }
    return result;
}

// Splits a codec result into the returned message and the status stored in *pStatus. Without a
// status pointer only the message SS_BITSUNSUPPORTED comes back.
int64_t jpgGetKZMessage(int32_t result, int64_t* pStatus)
{
    if (!pStatus) return SS_BITSUNSUPPORTED;
    ImageResult r;
    switch (result) {
    case JPGMsg_WrongParam: r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA}; break;
    case JPGMsg_InnerFail: r = {SS_PROCESSFAIL, ERR_UNKNOWNFAIL}; break;
    case JPGMsg_NotSupported: r = {SS_NOTSUPPORT, ERR_ILLEGALDATA}; break;
    case JPGMsg_WrongSequence: r = {SS_ILLEGALDATA, ERR_UNKNOWNFAIL}; break;
    case JPGMsg_Memory: r = {SS_LOWMEMORY, ERR_LOWMEMORY}; break;
    case JPGMsg_BadBuffer: r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR}; break;
    // Damaged data count as success in the message, and only the status reports the error, so a
    // caller has to look at both.
    case JPGMsg_DamagedData: r = {SS_SUCCESS, ERR_ILLEGALDATA}; break;
    case JPGMsg_DamagedHeader: r = {SS_ILLEGALDATA, ERR_ILLEGALDATA}; break;
    // Any other value from 0 up is plain success, while an unlisted negative one becomes an
    // unknown failure.
    default: r = result >= 0 ? ImageResult{SS_SUCCESS, ERR_NONE} : ImageResult{SS_UNKNOWNFAIL, ERR_ILLEGALDATA};
    }
    *pStatus = r.status;
    return r.msg;
}
