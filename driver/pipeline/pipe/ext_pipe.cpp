// The byte pipe between the threads of a scan job: block ring or temporary-file ring,
// growth on demand, the writer's and reader's waits, and the page count.
#include "driver/pipeline/pipe/ext_pipe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/huge_pages.h"
#include "driver/pipeline/pipe/private_temp_file.h"
#include "driver/support/debug_log.h"
#include "driver/support/status_codes.h"

namespace {

// Sizes are rounded down to whole blocks and one block is added.
long long RoundUpToBlocks(long long size)
{
    // The result is larger than the size even when that is already whole: 5 MiB and 4 MiB both
    // give 6 MiB, and 0 gives one block of 2 MiB.
    return (size / kPipeBlockSize + 1) * kPipeBlockSize;
}

// The value of a "Name: %ld" line of /proc/meminfo in kB, or fallback when absent.
long long MemInfoValue(const char* text, const char* key, long long fallback)
{
    // The key can also occur inside a longer name, as "Cached:" does in "SwapCached:", so a hit
    // counts only at the start of the text or right after a newline.
    const char* p = std::strstr(text, key);
    while (p && p != text && p[-1] != '\n') p = std::strstr(p + 1, key);
    if (!p) return fallback;
    long long value = 0;
    if (std::sscanf(p + std::strlen(key), " %lld", &value) != 1) return fallback;
    return value;
}

// A block on a huge-page boundary, so that all of it can be backed by one huge page.
// Null when memory is exhausted.
unsigned char* AllocateBlock(size_t size)
{
    void* p = nullptr;
    if (posix_memalign(&p, kPipeBlockSize, size) != 0) return nullptr;
    AdviseHugePages(p, size);
    return static_cast<unsigned char*>(p);
}

void FreeBlock(unsigned char* p)
{
    std::free(p);
}

}  // namespace

CExtPipe::CExtPipe(void* item, long long minimum, long long maximum)
    : blNoWait(0), pBlockRing(nullptr), llTotalBufferSize(0), llFreeSize(0), llDataSize(0),
      llRequestedMinimum(0), llMaximumAllocateSize(0), llMinimizeAllocateSize(0), llBlockSize(kPipeBlockSize),
      dwMemoryUsageDivider(2), llDiskModeHardLimit(0x8000000), pReadBlock(nullptr), llReadOffset(0),
      pWriteBlock(nullptr), llWriteOffset(0), llReadWaitSize(0), llWriteWaitSize(0), pMappingFile(nullptr),
      blDiskMode(0), llMemoryThreshold(0), dwReservedSize(0), dwMaximumPageCount(0), dwPageCount(0), dwWaitPageCount(0),
      blClosed(false), blCancelled(false),
      lFailureStatus(0)
{
    // Without a job context the pipe keeps the defaults from the initialiser list: half of the
    // free memory, at most 128 MiB.
    if (const auto* pItem = static_cast<const CScannerManagerScannerItem*>(item)) {
        dwMemoryUsageDivider = pItem->dwPipeMemoryUsageDivider;
        llDiskModeHardLimit = static_cast<unsigned long long>(pItem->llPipeDiskModeHardLimit);
    }
    // Needs the divider and the hard limit set above, and must come before Reset, which chooses
    // between memory and disk mode by the threshold computed here.
    InitialThresholdValues();
    const bool blMutex = CreateQvMutex(&mtxPipe);
    const bool blDataReady = CreateQvCondition(&condDataReady);
    const bool blFreeReady = CreateQvCondition(&condFreeReady);
    const bool blMappingFile = CreateQvCriticalSection(&csMappingFile);
    // A constructor that throws gets no destructor call, so what was made so far is released by
    // hand, and only the parts whose creation succeeded.
    auto destroyMade = [&] {
        if (blMutex) DestroyQvMutex(&mtxPipe);
        if (blDataReady) DestroyQvCondition(&condDataReady);
        if (blFreeReady) DestroyQvCondition(&condFreeReady);
        if (blMappingFile) DestroyQvCriticalSection(&csMappingFile);
    };
    // Without its lock and conditions the pipe cannot work; the creator reports it as
    // exhausted resources.
    if (!blMutex || !blDataReady || !blFreeReady || !blMappingFile) {
        DbgPrintf(1, "Pipe=%x lock or condition could not be made", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        destroyMade();
        throw std::bad_alloc();
    }
    // Reset gives back its own blocks before it throws, which leaves only the lock and the
    // conditions to destroy here.
    try {
        Reset(minimum, maximum);
    } catch (...) {
        destroyMade();
        throw;
    }
}

CExtPipe::~CExtPipe()
{
    DeleteBuffer();
    DestroyQvMutex(&mtxPipe);
    DestroyQvCondition(&condDataReady);
    DestroyQvCondition(&condFreeReady);
    DestroyQvCriticalSection(&csMappingFile);
}

void CExtPipe::InitialThresholdValues()
{
    // A missing MemFree counts as -1, which the unsigned product turns into the hard
    // limit; a missing Buffers or Cached line adds nothing, and an unreadable file
    // leaves the hard limit alone.
    long long llMemFree = -1, llBuffers = 0, llCached = 0;
    if (FILE* f = std::fopen("/proc/meminfo", "re")) {
        char text[8192];
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        text[n] = '\0';
        std::fclose(f);
        llMemFree = MemInfoValue(text, "MemFree:", -1);
        llBuffers = MemInfoValue(text, "Buffers:", 0);
        llCached = MemInfoValue(text, "Cached:", 0);
    }
    const unsigned long long m = static_cast<unsigned long long>(llMemFree + llBuffers + llCached);
    // The sums are in kB, so the share is the number of bytes taken from each kB: divider 2 gives
    // 512, that is half, and 0 counts as the whole. With 1,000,000 kB free this makes 512,000,000
    // bytes, and the default hard limit of 134,217,728 wins. A divider above 1024 gives 0, which
    // sends every pipe to disk mode.
    const DWORD dwShare = dwMemoryUsageDivider ? 1024u / dwMemoryUsageDivider : 1024u;
    const unsigned long long llShare = static_cast<unsigned long long>(dwShare) * m;
    const unsigned long long llLimit = std::min(llDiskModeHardLimit, llShare);
    // Capped at the largest signed value, because a threshold turned negative by the cast would
    // force disk mode.
    llMemoryThreshold = static_cast<long long>(std::min<unsigned long long>(llLimit, 0x7FFFFFFFFFFFFFFFull));
}

int CExtPipe::Reset(long long minimum, long long maximum)
{
    llRequestedMinimum = minimum;
    llMaximumAllocateSize = RoundUpToBlocks(std::max(0LL, maximum));
    llMinimizeAllocateSize = RoundUpToBlocks(std::max(0LL, minimum));
    // The maximum is raised, not the minimum lowered: a minimum of 8 MiB with a maximum of 0
    // becomes 10 MiB for both.
    if (llMaximumAllocateSize < llMinimizeAllocateSize) llMaximumAllocateSize = llMinimizeAllocateSize;
    DbgPrintf(2, "Pipe=%x Allocate size = %lld ~ %lld", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
              minimum, maximum);
    return Reset();
}

// Returns a node together with its block or null with nothing left allocated, and leaves linking
// it into the ring to the caller.
CExtPipe::BlockNode* CExtPipe::NewNode()
{
    BlockNode* pNode = new (std::nothrow) BlockNode{nullptr, nullptr};
    if (!pNode) return nullptr;
    pNode->pBlock = AllocateBlock(static_cast<size_t>(llBlockSize));
    if (!pNode->pBlock) {
        delete pNode;
        return nullptr;
    }
    return pNode;
}

int CExtPipe::Reset()
{
    const unsigned uThis = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
    dwPageCount = 0;
    dwWaitPageCount = 0;
    DeleteBuffer();
    // The rounded minimum is what counts. With a threshold of 128 MiB, a requested 127 MiB rounds
    // to 128 and stays in memory, while 128 MiB rounds to 130 and goes to the file.
    if (llMemoryThreshold < llMinimizeAllocateSize) {
        // Disk mode: a file ring of exactly the maximum that never grows.
        llMinimizeAllocateSize = llMaximumAllocateSize;
        // The whole file counts as one block without a node, so Advance wraps the offset to 0 at
        // its end and WalkBlocks serves both modes unchanged.
        llBlockSize = llMaximumAllocateSize;
        CreateMappingFile(llBlockSize);
        llTotalBufferSize = llFreeSize = llMaximumAllocateSize;
        llDataSize = 0;
        pReadBlock = pWriteBlock = nullptr;
    } else {
        // The threshold is at least the minimum in this branch, so the cap cannot push the maximum
        // below the minimum.
        llMaximumAllocateSize = std::min(llMaximumAllocateSize, llMemoryThreshold);
        llBlockSize = kPipeBlockSize;
        // The ring starts with two blocks even when the minimum is one.
        BlockNode* pFirst = NewNode();
        BlockNode* pSecond = pFirst ? NewNode() : nullptr;
        if (!pSecond) {
            if (pFirst) {
                FreeBlock(pFirst->pBlock);
                delete pFirst;
            }
            throw std::bad_alloc();
        }
        pFirst->pNext = pSecond;
        pSecond->pNext = pFirst;
        pBlockRing = pFirst;
        llTotalBufferSize = 2 * llBlockSize;
        BlockNode* pLast = pSecond;
        // Each new block goes between the last and the first, so the ring is closed after every
        // pass and DeleteBuffer can walk it if the next allocation fails. A minimum of 10 MiB ends
        // with five blocks.
        while (llTotalBufferSize < llMinimizeAllocateSize) {
            BlockNode* pNode = NewNode();
            if (!pNode) {
                DeleteBuffer();
                throw std::bad_alloc();
            }
            pNode->pNext = pFirst;
            pLast->pNext = pNode;
            pLast = pNode;
            llTotalBufferSize += llBlockSize;
        }
        llFreeSize = llTotalBufferSize;
        llDataSize = 0;
        pReadBlock = pWriteBlock = pFirst;
    }
    llReadOffset = llWriteOffset = 0;
    llReadWaitSize = llWriteWaitSize = 0;
    blClosed = false;
    blCancelled = false;
    lFailureStatus = 0;
    DbgPrintf(2, "Pipe=%x Reset Total=%lld Free=%lld Data=%lld", uThis, llTotalBufferSize, llFreeSize, llDataSize);
    return 1;
}

void CExtPipe::DeleteBuffer()
{
    if (pBlockRing) {
        BlockNode* pNode = pBlockRing;
        do {
            // The successor is read before the node is deleted. The loop ends on the address of
            // the first node, which is compared but no longer read.
            BlockNode* pNext = pNode->pNext;
            FreeBlock(pNode->pBlock);
            delete pNode;
            pNode = pNext;
        } while (pNode && pNode != pBlockRing);
    }
    pBlockRing = nullptr;
    pReadBlock = pWriteBlock = nullptr;
    // Closing the file also leaves disk mode, so Reset chooses the mode afresh. A second call
    // finds only null pointers and frees nothing.
    CloseMappingFile();
}

void CExtPipe::CreateMappingFile(long long)
{
    // The file has no name: the system removes it when it is closed.
    const int fd = OpenPrivateTempFile();
    pMappingFile = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
    if (!pMappingFile) {
        // fdopen takes the descriptor over only when it succeeds; after a failure it still has to
        // be closed here.
        if (fd >= 0) close(fd);
        throw PipeDiskFull();
    }
    blDiskMode = 1;
}

void CExtPipe::CloseMappingFile()
{
    if (pMappingFile) std::fclose(pMappingFile);
    pMappingFile = nullptr;
    blDiskMode = 0;
}

// A failed transfer on the temporary file cannot be reported through Read or Write (both
// answer 1); it would hand on bytes that were never stored, so it stops the process's
// use of the pipe as memory exhaustion, like a pipe that could not be set up.
void CExtPipe::ReadMappingFile(unsigned char* buf, long long len, long long offset)
{
    // Reader and writer share one file position, so the seek and the transfer must happen under
    // the same lock; otherwise the other side could move the position between them.
    QvLock lock(&csMappingFile);
    const bool blOk = lock.Held() && std::fseek(pMappingFile, offset, SEEK_SET) == 0 &&
                      std::fread(buf, static_cast<size_t>(len), 1, pMappingFile) == 1;
    lock.Unlock();
    if (!blOk) throw PipeDiskFull();
}

void CExtPipe::WriteMappingFile(const unsigned char* buf, long long len, long long offset)
{
    QvLock lock(&csMappingFile);
    // The piece is written as one item of len bytes, so a short write answers 0 and counts as a
    // failure instead of passing as a partial count.
    const bool blOk = lock.Held() && std::fseek(pMappingFile, offset, SEEK_SET) == 0 &&
                      std::fwrite(buf, static_cast<size_t>(len), 1, pMappingFile) == 1;
    lock.Unlock();
    if (!blOk) throw PipeDiskFull();
}

void CExtPipe::Advance(BlockNode** ppBlock, long long* pllOffset, long long len)
{
    *pllOffset += len;
    // Pieces end at the block's end at the latest, so the offset can reach the block size but not
    // pass it. It then becomes 0 in the next block: 2,097,000 plus 152 is 2,097,152 and wraps. A
    // stored position therefore has room in its block.
    if (*pllOffset >= llBlockSize) {
        *pllOffset = 0;
        if (*ppBlock) *ppBlock = (*ppBlock)->pNext;
    }
}

bool CExtPipe::GrowAfterWriteBlock()
{
    BlockNode* pNode = NewNode();
    if (!pNode) return false;
    // Behind the write position the ring holds free space up to the read position, so a block
    // linked in here lengthens the free space without moving unread bytes. Callers first rule out
    // unread data later in the write block itself.
    pNode->pNext = pWriteBlock->pNext;
    pWriteBlock->pNext = pNode;
    llTotalBufferSize += llBlockSize;
    llFreeSize += llBlockSize;
    return true;
}

void CExtPipe::GrowForWrite(unsigned n)
{
    const unsigned uThis = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
    while (!blDiskMode && llTotalBufferSize < llMaximumAllocateSize) {
        if (pWriteBlock == pReadBlock && (llReadOffset > llWriteOffset || (llReadOffset == llWriteOffset && llDataSize > 0))) {
            // Unread data lie after the write position in this very block (also when the
            // ring is full and both positions meet): a block inserted after it would fall
            // into them. Wait for the reader instead.
            if (n > llReadOffset - llWriteOffset || llReadOffset == llWriteOffset) {
                DbgPrintf(2, "Pipe=%x write & read in same block %x, Write offset %lld Read offset %lld data size %lld",
                          uThis, static_cast<unsigned>(reinterpret_cast<uintptr_t>(pWriteBlock)), llWriteOffset,
                          llReadOffset, llDataSize);
                DbgPrintf(2, "graw size skipped (Need wait), write & read in same block and may overran existed data");
            }
            return;
        }
        // When the reader's block comes next, the ring grows as soon as the write would fill the
        // current block, even exactly: at offset 1.5 MiB a write of 512 KiB is enough. Otherwise
        // the write position would land in the block with the unread data, where no block can be
        // inserted. With other blocks in between, growth waits until the free space is too small.
        // The loop then tests again with the new block counted.
        bool blGrow;
        if (pWriteBlock->pNext == pReadBlock)
            blGrow = static_cast<long long>(n) >= llBlockSize - llWriteOffset;
        else
            blGrow = static_cast<long long>(n) > llFreeSize;
        if (!blGrow) return;
        // A failed allocation is no error here: the write goes on with the ring as it is and waits
        // for the reader if need be.
        if (!GrowAfterWriteBlock()) return;
        DbgPrintf(2, "Pipe=%x Write graw size Total=%lld Free=%lld Data=%lld", uThis, llTotalBufferSize, llFreeSize,
                  llDataSize);
    }
}

void CExtPipe::CloseHeld()
{
    if (blClosed) return;
    // Set before the wake-ups, because the woken threads test this flag to decide whether to go on
    // waiting.
    blClosed = true;
    DbgPrintf(2, "Pipe=%x Closed Total=%lld Free=%lld Data=%lld", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
              llTotalBufferSize, llFreeSize, llDataSize);
    WakeAll(&condDataReady);
    WakeAll(&condFreeReady);
}

bool CExtPipe::FailIfStalled()
{
    // A recorded wait counts as stuck only while the counters still miss its need. In a full-grown
    // ring of 4 MiB holding 2 MiB, a writer waiting for 3 MiB free and a reader waiting for 3 MiB
    // of data block each other. A writer held back only by the page count is stuck too, even with
    // enough free space.
    const bool blWriterWaits = llWriteWaitSize != 0 && (llFreeSize < llWriteWaitSize ||
                                                         (dwWaitPageCount != 0 && dwWaitPageCount < dwPageCount));
    const bool blReaderWaits = llReadWaitSize != 0 && llDataSize < llReadWaitSize;
    if (!blWriterWaits || !blReaderWaits) return false;
    DbgPrintf(1, "Pipe=%x cannot hold the %lld bytes its writer waits to write beside the %lld its reader waits for "
              "(%lld held, %lld free): the job ends",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), llWriteWaitSize, llReadWaitSize, llDataSize,
              llFreeSize);
    if (lFailureStatus == 0) lFailureStatus = -MOKU_SYSTEM_ERROR;
    CloseHeld();
    return true;
}

bool CExtPipe::WaitOpen(QvLock& lock, QV_CONDITION* pCondition)
{
    // The caller has already recorded its own need, so whichever side comes to wait second finds
    // the stall before it sleeps.
    if (blClosed || FailIfStalled()) return false;
    // True means only that the thread woke on an open pipe, not that its need is met, so callers
    // test their condition again in a loop.
    if (!lock.Wait(pCondition)) CloseHeld();
    return !blClosed;
}

void CExtPipe::Close()
{
    QvLock lock(&mtxPipe);
    // Without the lock the waits cannot be ended safely; the failure is in the log.
    if (lock.Held()) CloseHeld();
}

void CExtPipe::Fail(int32_t lStatus)
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    // The first status stays, so a later failure that merely follows from it does not hide the
    // cause.
    if (lFailureStatus == 0) lFailureStatus = lStatus;
    CloseHeld();
}

void CExtPipe::Cancel(int32_t lStatus)
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    if (lFailureStatus == 0) lFailureStatus = lStatus;
    blCancelled = true;
    // What the pipe holds is nobody's now. A copy under way on either side keeps its
    // bytes and leaves the counters alone (Read, Write and CommitWrite check).
    pReadBlock = pWriteBlock;
    llReadOffset = llWriteOffset;
    // Free and held bytes still add up to the total: 2 MiB free and 4 MiB held become 6 and 0.
    llFreeSize += llDataSize;
    llDataSize = 0;
    CloseHeld();
}

int32_t CExtPipe::FailureStatus()
{
    QvLock lock(&mtxPipe);
    return lock.Held() ? lFailureStatus : 0;
}

void CloseWrittenPipes(std::initializer_list<CExtPipe*> pipes)
{
    for (CExtPipe* pPipe : pipes)
        if (pPipe) pPipe->Close();
}

bool CExtPipe::IsClosed()
{
    QvLock lock(&mtxPipe);
    // A lock that cannot be taken reads as closed, so that a caller stops using the pipe.
    return !lock.Held() || blClosed;
}

bool CExtPipe::WaitForRoom(QvLock& lock, unsigned n)
{
    if (blClosed) return false;
    // Growth is tried once, before any wait; after that only the reader can make room.
    GrowForWrite(n);
    if (static_cast<long long>(n) > llFreeSize) {
        DbgPrintf(2, "Pipe=%x Need to wait free for size=%lld", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                  static_cast<long long>(n));
        while (static_cast<long long>(n) > llFreeSize) {
            // Recorded again on each round, because ReleaseWriterAndUnlock clears it before it
            // wakes the writer. Without a recorded size no read would wake the writer again.
            llWriteWaitSize = n;
            if (!WaitOpen(lock, &condFreeReady)) break;
        }
        llWriteWaitSize = 0;
    }
    return !blClosed;
}

void CExtPipe::PublishAndUnlock(QvLock& lock, BlockNode* pBlock, long long llOffset, unsigned n)
{
    const unsigned uThis = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
    // Position and counters move only once the bytes are in place, so the reader does not count
    // bytes that are still being copied.
    pWriteBlock = pBlock;
    llWriteOffset = llOffset;
    llDataSize += n;
    llFreeSize -= n;
    DbgPrintf(2, "Pipe=%x Write after write free space Total=%lld Free=%lld Data=%lld", uThis, llTotalBufferSize,
              llFreeSize, llDataSize);
    // The reader is woken only when its whole need is there: if it waits for 1000 bytes and 600
    // then 400 arrive, only the second write signals.
    if (llReadWaitSize != 0 && llDataSize >= llReadWaitSize) {
        llReadWaitSize = 0;
        lock.Unlock();
        DbgPrintf(2, "Pipe=%x Set read data ready", uThis);
        WakeAll(&condDataReady);
        return;
    }
    lock.Unlock();
}

int CExtPipe::Write(unsigned n, const unsigned char* src)
{
    QvLock lock(&mtxPipe);
    if (!lock.Held() || !WaitForRoom(lock, n)) return 0;
    // The position is copied under the lock and walked without it. Only the writer moves the write
    // position, so it still holds when the bytes are published.
    BlockNode* pBlock = pWriteBlock;
    long long llOffset = llWriteOffset;
    lock.Unlock();

    // A write of 3 MiB from offset 1 MiB goes out as pieces of 1 MiB and 2 MiB and ends at offset
    // 0 of the block after them.
    WalkBlocks(&pBlock, &llOffset, n, [&](BlockNode* pAt, long long llAt, long long llPiece) {
        if (blDiskMode)
            WriteMappingFile(src, llPiece, llAt);
        else
            std::memcpy(pAt->pBlock + llAt, src, static_cast<size_t>(llPiece));
        src += llPiece;
    });

    // Bytes copied before a close are handed on all the same: the reader may still take
    // them. After a cancel nobody does.
    QvLock publish(&mtxPipe);
    if (!publish.Held() || blCancelled) return 0;
    PublishAndUnlock(publish, pBlock, llOffset, n);
    return 1;
}

unsigned char* CExtPipe::ReserveWrite(unsigned n)
{
    // Dropping the old reservation first means that a CommitWrite after a null answer hands on
    // nothing.
    dwReservedSize = 0;
    if (blDiskMode) return nullptr;
    QvLock lock(&mtxPipe);
    if (!lock.Held() || !WaitForRoom(lock, n)) return nullptr;
    // Free space begins at the write position, so n free bytes that fit in the rest of
    // the write block are all there.
    unsigned char* p = llBlockSize - llWriteOffset >= static_cast<long long>(n) ? pWriteBlock->pBlock + llWriteOffset
                                                                                 : nullptr;
    lock.Unlock();
    if (p) dwReservedSize = n;
    return p;
}

void CExtPipe::CommitWrite(unsigned n)
{
    if (n > dwReservedSize) {
        DbgPrintf(1, "Pipe=%x commit of %u bytes beyond the %u reserved", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                  n, dwReservedSize);
        n = dwReservedSize;
    }
    dwReservedSize = 0;
    QvLock lock(&mtxPipe);
    if (!lock.Held() || blCancelled) return;
    BlockNode* pBlock = pWriteBlock;
    long long llOffset = llWriteOffset;
    // The reservation lies in one block, so a single step is enough; filling the block to its end
    // moves the position to the next one.
    Advance(&pBlock, &llOffset, n);
    PublishAndUnlock(lock, pBlock, llOffset, n);
}

void CExtPipe::ReleaseWriterAndUnlock(QvLock& lock)
{
    // Read and DecreasePageCount both end here, since either can meet the last part of the need. A
    // writer waiting for 6 MiB and at most one page sleeps on while two pages remain, however much
    // is free.
    if (llWriteWaitSize != 0 && llFreeSize >= llWriteWaitSize &&
        (dwWaitPageCount == 0 || dwWaitPageCount >= dwPageCount)) {
        llWriteWaitSize = 0;
        dwWaitPageCount = 0;
        lock.Unlock();
        DbgPrintf(2, "Pipe=%x Set write data ready", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        WakeAll(&condFreeReady);
        return;
    }
    lock.Unlock();
}

int CExtPipe::Read(unsigned n, unsigned char* dst)
{
    const unsigned uThis = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
    QvLock lock(&mtxPipe);
    if (!lock.Held() || blCancelled) return 0;
    while (llDataSize < static_cast<long long>(n)) {
        if (blNoWait) {
            lock.Unlock();
            DbgPrintf(2, "Not enough data for read package header!!");
            return 0;
        }
        // Bytes the writer put in before it closed the pipe are still read.
        if (blClosed) return 0;
        llReadWaitSize = n;
        // The answer is ignored on purpose: the loop looks at the data first, so bytes that
        // arrived just before a close are still taken.
        WaitOpen(lock, &condDataReady);
        llReadWaitSize = 0;
        if (blCancelled) return 0;
    }
    llReadWaitSize = 0;
    BlockNode* pBlock = pReadBlock;
    long long llOffset = llReadOffset;
    lock.Unlock();

    WalkBlocks(&pBlock, &llOffset, n, [&](BlockNode* pAt, long long llAt, long long llPiece) {
        // Without a destination the walk still moves the position, which is how bytes seen through
        // PeekRead are released.
        if (!dst) return;
        if (blDiskMode)
            ReadMappingFile(dst, llPiece, llAt);
        else
            std::memcpy(dst, pAt->pBlock + llAt, static_cast<size_t>(llPiece));
        dst += llPiece;
    });

    // The space is given back only after the copy; released earlier, it could be overwritten by
    // the writer while it is still being read.
    QvLock release(&mtxPipe);
    if (!release.Held()) return 0;
    // The cancel dropped these bytes with the rest; the copy stands.
    if (blCancelled) return 1;
    pReadBlock = pBlock;
    llReadOffset = llOffset;
    llFreeSize += n;
    llDataSize -= n;
    DbgPrintf(2, "Pipe=%x Read Total=%lld Free=%lld Data=%lld", uThis, llTotalBufferSize, llFreeSize, llDataSize);
    ReleaseWriterAndUnlock(release);
    return 1;
}

const unsigned char* CExtPipe::PeekRead(unsigned n, unsigned* pdwSpan)
{
    *pdwSpan = 0;
    if (blDiskMode) return nullptr;
    QvLock lock(&mtxPipe);
    if (!lock.Held() || blCancelled) return nullptr;
    // With 100 bytes left in the block, a request for 4096 yields a span of 100; the rest shows up
    // at the next call, once those 100 have been taken.
    const long long llSpan = std::min<long long>(n, llBlockSize - llReadOffset);
    while (llDataSize < llSpan) {
        // Null here does not mean empty: a closed pipe may hold fewer bytes than the span, and
        // Read still delivers them in smaller requests.
        if (blClosed) return nullptr;
        llReadWaitSize = llSpan;
        WaitOpen(lock, &condDataReady);
        llReadWaitSize = 0;
        if (blCancelled) return nullptr;
    }
    llReadWaitSize = 0;
    const unsigned char* p = pReadBlock->pBlock + llReadOffset;
    lock.Unlock();
    *pdwSpan = static_cast<unsigned>(llSpan);
    return p;
}

int CExtPipe::IsHighUsage()
{
    const unsigned uThis = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this));
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return 0;
    DbgPrintf(2, "Pipe=%x Free size (%lld) + MaximumAllocateSize(%lld) - TotalBufferSize(%lld) : MinimizeAllocateSize(%lld)",
              uThis, llFreeSize, llMaximumAllocateSize, llTotalBufferSize, llMinimizeAllocateSize);
    DbgPrintf(2, "Pipe=%x MaximumPage Count = %d : Current Page Count= %d", uThis,
              static_cast<int>(dwMaximumPageCount), static_cast<int>(dwPageCount));
    // Free minus total is minus the data held, so the left side is the room the pipe would have at
    // full size. With a maximum of 100 MiB and a minimum of 20 MiB, usage is high above 80 MiB
    // held. A page limit of 0 means none.
    const bool blHigh = llFreeSize + llMaximumAllocateSize - llTotalBufferSize < llMinimizeAllocateSize ||
                        (dwMaximumPageCount != 0 && dwPageCount >= dwMaximumPageCount);
    return blHigh ? 1 : 0;
}

void CExtPipe::WaitToLowUsage()
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    // With a maximum of 100 MiB and a minimum of 20 MiB the target is 80 MiB free. A ring grown
    // only to 60 MiB waits for 60, that is until it is empty, because free space cannot exceed the
    // total and the wait would not end.
    const long long llLow = std::min(llTotalBufferSize, std::max(llMaximumAllocateSize - llMinimizeAllocateSize,
                                                                 llMinimizeAllocateSize));
    const bool blPageLimit = dwMaximumPageCount != 0 && dwPageCount >= dwMaximumPageCount;
    DbgPrintf(2, "Pipe=%x Low size = %lld", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), llLow);
    // WaitFreeAndPageCount takes the lock itself, so it is released before the call.
    lock.Unlock();
    if (llLow == 0) return;
    if (blPageLimit)
        WaitFreeAndPageCount(llLow, 1);
    else
        WaitFree(llLow);
}

void CExtPipe::WaitFree(long long size)
{
    WaitFreeAndPageCount(size, 0);
}

// page 0: no page condition.
void CExtPipe::WaitFreeAndPageCount(long long size, unsigned page)
{
    // A recorded size of 0 stands for no waiting writer, so such a call returns at once even when
    // a page limit is given.
    if (size == 0) return;
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    auto satisfied = [&] { return llFreeSize >= size && (page == 0 || dwPageCount <= page); };
    if (!satisfied()) {
        DbgPrintf(2, "Pipe=%x need to wait ", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
        while (!satisfied()) {
            llWriteWaitSize = size;
            dwWaitPageCount = page;
            if (!WaitOpen(lock, &condFreeReady)) break;
        }
        llWriteWaitSize = 0;
        dwWaitPageCount = 0;
    }
}

void CExtPipe::WaitData(long long size)
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    while (llDataSize < size) {
        llReadWaitSize = size;
        // The method gives no answer, so after a close its caller may find fewer than size bytes.
        if (!WaitOpen(lock, &condDataReady)) break;
    }
    llReadWaitSize = 0;
}

int CExtPipe::EnlargeBuffer(unsigned)
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return 0;
    // Disk mode has a fixed ring, a closed pipe takes nothing more, and a block cannot go
    // where unread data follow the writer.
    const bool blBlocked = blDiskMode || blClosed || (pWriteBlock == pReadBlock &&
                                          (llReadOffset > llWriteOffset || (llReadOffset == llWriteOffset && llDataSize > 0)));
    // One call adds one block whatever the argument, and the maximum that bounds GrowForWrite is
    // not consulted.
    const bool blGrown = !blBlocked && GrowAfterWriteBlock();
    if (blGrown)
        DbgPrintf(2, "Pipe=%x Graw size Total=%lld Free=%lld Data=%lld",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), llTotalBufferSize, llFreeSize, llDataSize);
    return blGrown ? 1 : 0;
}

void CExtPipe::SetMaximumPageCount(unsigned count)
{
    {
        QvLock lock(&mtxPipe);
        if (!lock.Held()) return;
        // Takes effect at the next usage check; a writer that is already waiting is not woken.
        dwMaximumPageCount = count;
    }
    DbgPrintf(2, "Pipe=%x SetMaximumPageCount=%d", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
              static_cast<int>(count));
}

void CExtPipe::IncreasePageCount()
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    // The new value is kept for the trace, because the reader may change the count once the lock
    // is released.
    const DWORD dwAfter = ++dwPageCount;
    lock.Unlock();
    DbgPrintf(2, "Pipe=%x IncreasePageCount after=%d", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
              static_cast<int>(dwAfter));
}

void CExtPipe::DecreasePageCount()
{
    QvLock lock(&mtxPipe);
    if (!lock.Held()) return;
    // The count is unsigned: below 0 it would wrap to a huge number and look like a pipe far over
    // its page limit.
    if (dwPageCount > 0) --dwPageCount;
    DbgPrintf(2, "Pipe=%x DecreasePageCount after=%d", static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
              static_cast<int>(dwPageCount));
    ReleaseWriterAndUnlock(lock);
}

// -1 when the lock cannot be taken.
long long CExtPipe::LockedValue(const long long& llValue)
{
    // The value comes in by reference so that the member is read only after the lock is held;
    // passed by value it would be read before.
    QvLock lock(&mtxPipe);
    return lock.Held() ? llValue : -1;
}

long long CExtPipe::TotalSize() { return LockedValue(llTotalBufferSize); }
long long CExtPipe::FreeSize() { return LockedValue(llFreeSize); }
long long CExtPipe::DataSize() { return LockedValue(llDataSize); }

unsigned CExtPipe::PageCount()
{
    QvLock lock(&mtxPipe);
    return lock.Held() ? dwPageCount : 0;
}
