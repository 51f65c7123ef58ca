// This file keeps the JPEG crop jobs' table (stream_slots.h): the job records with their
// lists of input blocks, and the block allocation.
#include "imagelib/jpegcrop/crop_jobs.h"

#include "imagelib/services/result_codes.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/stream_slots.h"

#include <cstring>

namespace {

// Extra bytes allocated behind a block and left out of nMemorySize, so size checks never count
// them as room: a block made for 5000 bytes takes 6024.
constexpr int32_t kBlockSpare = 1024;

// A job record and the calls with a source it had since it began, through either crop
// export: they tell the first call of a page apart from the later ones.
struct CropJobSlot {
    JPGCrop job;
    int64_t sourceCalls;
};

// Frees what the record owns: its chain of blocks with their memory, then the waiting raw lines.
// The record's fields keep their old pointers.
void releaseJob(CropJobSlot& slot)
{
    JPGCrop& job = slot.job;
    for (JpgImage* block = job.pFirst; block;) {
        // Read before the block is freed, since pNext lies inside it.
        JpgImage* next = block->pNext;
        jpgFree(block->pMemory);
        jpgFree(block);
        block = next;
    }
    jpgFree(job.pLineBuffer);
}

StreamSlots<CropJobSlot>& Jobs()
{
    static StreamSlots<CropJobSlot> jobs(kKZMaxJobId, releaseJob);
    return jobs;
}

int64_t requestLines[2];

}  // namespace

int64_t& jpgKZRequestLines(int64_t side)
{
    // Any non-zero side maps to the rear entry, so the index stays within the two counters.
    return requestLines[side ? 1 : 0];
}

void jpgKZClearRequestLines()
{
    requestLines[0] = requestLines[1] = 0;
}

void jpgKZSetWholeRange(JPGCrop& job)
{
    // Right and bottom lie one past the last pixel. The height is the lines collected when this
    // runs, so strips that join later are not covered.
    job.nRangeTop = job.nRangeLeft = 0;
    job.nRangeRight = job.nImageWidth;
    job.nRangeBottom = job.nImageHeight;
    job.nRangeWidth = job.nImageWidth;
    job.nRangeHeight = job.nImageHeight;
    job.nRangeBytesPerLine = job.nImageWidthStep;
}

JPGCrop* jpgKZJobOf(uint8_t id)
{
    CropJobSlot* slot = Jobs().Find(id);
    return slot ? &slot->job : nullptr;
}

int64_t* jpgKZSourceCalls(uint8_t id)
{
    CropJobSlot* slot = Jobs().Find(id);
    return slot ? &slot->sourceCalls : nullptr;
}

void jpgKZKeepJob(uint8_t id) { Jobs().Keep(id); }

void jpgKZEndJob(uint8_t id) { Jobs().End(id); }

void jpgKZReset(uint8_t* pbyJPGImageId, int64_t bAll)
{
    if (bAll) {
        // The lines a side's next page skips belong to the pages of these jobs' life.
        Jobs().Clear();
        jpgKZClearRequestLines();
    }
    else if (pbyJPGImageId)
        Jobs().End(*pbyJPGImageId);
    // Cleared only after End has read the id from it.
    if (pbyJPGImageId) *pbyJPGImageId = 0;
}

int64_t jpgKZAssignedImageId(uint8_t* pbyJPGImageId, int64_t* plStatus)
{
    auto answer = [plStatus](int64_t msg, int64_t status) {
        if (plStatus) *plStatus = status;
        return msg;
    };
    if (!pbyJPGImageId) {
        JPG_LOG_ERROR("Error!!Illegal pointer=%p\n", static_cast<void*>(pbyJPGImageId));
        return answer(SS_ILLEGALINPUTBUFFER, ERR_NULLDESCRIPTOR);
    }
    // The byte's old job goes first; otherwise overwriting the id would leave that job in the
    // table with nobody naming it.
    jpgKZReset(pbyJPGImageId, 0);
    if (Jobs().Begin(pbyJPGImageId)) return answer(SS_SUCCESS, ERR_NONE);
    JPG_LOG_ERROR("Error!!Busy...\n");
    return answer(SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL);
}

JpgImage* jpgKZCreateImage(uint8_t byJPGImageId, int32_t nImageSize, JpgImage* pImage)
{
    JPGCrop* job = jpgKZJobOf(byJPGImageId);
    if (nImageSize < 1 || !job) return nullptr;
    auto* block = static_cast<JpgImage*>(jpgAllocateRetry(sizeof(JpgImage), kAllocZeroFill));
    if (!block) {
        JPG_LOG_ERROR("Jpeg low memory. Size = %d.\n", int32_t(sizeof(JpgImage)));
        return nullptr;
    }
    block->pMemory = static_cast<uint8_t*>(jpgAllocateRetry(uint64_t(nImageSize) + kBlockSpare));
    if (!block->pMemory) {
        JPG_LOG_ERROR("Low memory. Size = %d.\n", nImageSize);
        // The block is not linked yet, so freeing it leaves the job's list as it was.
        jpgFree(block);
        return nullptr;
    }
    block->nMemorySize = nImageSize;
    // A job's images stay from call to call until the job is released.
    KeepAcrossCalls(block);
    KeepAcrossCalls(block->pMemory);
    // Walks the links rather than the blocks, so an insert at the head needs no special case. With
    // A, B and pImage B it stops at A's pNext; a pImage not in the list puts the block at the end.
    JpgImage** link = &job->pFirst;
    while (*link && *link != pImage) link = &(*link)->pNext;
    block->pNext = *link;
    *link = block;
    return block;
}

int32_t jpgKZDoJpegResize(JpgImage* pImage, int32_t nAddSize)
{
    if (!pImage || nAddSize < 0) {
        JPG_LOG_ERROR("Wrong parameters or input.\n");
        return 0;
    }
    if (pImage->nImageSize > pImage->nMemorySize) {
        JPG_LOG_ERROR("Wrong size. nImageSize=%d, nMemorySize=%d\n", pImage->nImageSize, pImage->nMemorySize);
        return 0;
    }
    // With 4000 of 5000 bytes used, adding 1000 fits and adding 1001 reallocates to 5001. Zero
    // goes on to a copy cut to the bytes used.
    if (nAddSize != 0 && pImage->nMemorySize - pImage->nImageSize >= nAddSize) return 1;
    const uint64_t size = uint64_t(pImage->nImageSize) + uint64_t(nAddSize);
    // Keeps the size plus the spare within int32_t, so the cast to nMemorySize below loses
    // nothing.
    if (size > uint64_t(INT32_MAX) - kBlockSpare) return 0;
    auto* memory = static_cast<uint8_t*>(jpgAllocateRetry(size + kBlockSpare));
    if (!memory) {
        JPG_LOG_ERROR("Memory allocated failed, use the original buffer.\n");
        return 0;
    }
    KeepAcrossCalls(memory);
    std::memcpy(memory, pImage->pMemory, size_t(pImage->nImageSize));
    // The old memory goes only after the copy, so earlier failures leave the block usable.
    // Pointers into it are stale from here on.
    jpgFree(pImage->pMemory);
    pImage->pMemory = memory;
    pImage->nMemorySize = int32_t(size);
    return 1;
}
