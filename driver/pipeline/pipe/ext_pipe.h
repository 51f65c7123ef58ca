// CExtPipe: the byte stream between two threads of a scan job, with exactly one writer
// and one reader. Storage is a ring of 2 MiB blocks that grows on demand up to a maximum
// or, when the pipe's share of free memory cannot hold its minimum, one anonymous
// temporary file used as a ring of fixed size ("disk mode"). The writer waits when the
// pipe is full, the reader when it is empty. The pipe also counts the pages that sit in
// it, so that the I/O thread can hold back while too many are buffered.
//
// Thread contract: Write, ReserveWrite, CommitWrite, IncreasePageCount, IsHighUsage,
// WaitToLowUsage, WaitFree*, EnlargeBuffer and IsBufferFull belong to the writer thread;
// Read, PeekRead, DecreasePageCount and blNoWait to the reader thread; Close and Cancel to
// any thread.
// Reset and DeleteBuffer run only while neither uses the pipe. Bytes are copied outside
// the lock: the writer only touches free space and the reader only unread data until the
// counters are updated under mtxPipe.
//
// Stopping: Close wakes both sides and makes every wait return; so does a stall, where
// both sides wait for what the other cannot give (the pipe then fails). The bytes written before
// it can still be read; a read that would have to wait on a closed pipe returns 0, and
// a closed pipe takes no new bytes (Write returns 0). Cancel closes the pipe and drops
// what it holds: every read after it returns 0, so a reader that lost a payload to the
// cancel never takes the bytes behind it for the next header. A lock or wait on the pipe that
// fails is logged and closes the pipe, so that neither side waits on a broken one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <new>

#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

constexpr long long kPipeBlockSize = 2 * 1024 * 1024;

// Raised when the temporary file of disk mode cannot be made or used. It is an
// out-of-memory failure to the creator (-MOKU_ALLOCATE_MEMORY_FAILED); its text begins with "DISK_FULL".
class PipeDiskFull : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "DISK_FULL: the pipe's temporary file failed"; }
};

class CExtPipe {
public:
    // item: the job context (CScannerManagerScannerItem) whose dwPipeMemoryUsageDivider and
    // llPipeDiskModeHardLimit bound the memory this pipe may use. Throws std::bad_alloc
    // (or PipeDiskFull) when the storage cannot be set up.
    CExtPipe(void* item, long long minimum, long long maximum);
    ~CExtPipe();
    CExtPipe(const CExtPipe&) = delete;
    CExtPipe& operator=(const CExtPipe&) = delete;

    // Rounds both sizes to whole blocks plus one and sets the storage up again. Returns 1.
    int Reset(long long minimum, long long maximum);
    // Empties the pipe with the current sizes: data, pages and waits cleared, the pipe
    // open again; blNoWait kept.
    int Reset();

    // Appends n bytes, growing the ring or waiting for the reader. Returns 1, or 0 with
    // nothing written when the pipe is closed before there is room.
    int Write(unsigned n, const unsigned char* src);
    // Takes n bytes (a null dst discards them). Returns 1, or 0 with nothing taken when
    // fewer than n bytes are there and blNoWait is set or the pipe is closed.
    int Read(unsigned n, unsigned char* dst);
    // Wakes the writer and the reader wherever they wait; see Stopping above.
    void Close();
    bool IsClosed();
    // Close for a job that a failure ended (lStatus, not 0): a reader that has read the
    // bytes before it reads the job's end with that status (ReadPacketHeader).
    void Fail(int32_t lStatus);
    // The status of a Fail, or 0.
    int32_t FailureStatus();
    // Close for a cancelled job, from any thread: every wait returns at once and nothing
    // more is read or written; readers read the job's end with lStatus (unless the pipe
    // failed before with another).
    void Cancel(int32_t lStatus);

    // In place, for writers that can fill the pipe's memory themselves: room for n bytes at
    // the write position, waited and grown for as Write does. Null when those bytes would
    // not lie in one block (or in disk mode, or the pipe is closed); the caller then
    // writes through Write.
    // CommitWrite(k), k <= n, hands the first k bytes to the reader; the next write starts
    // behind them, so a reservation that is not committed is simply dropped.
    unsigned char* ReserveWrite(unsigned n);
    void CommitWrite(unsigned n);
    // In place, for readers: the unread bytes at the read position that lie in one block,
    // at most n (*pdwSpan of them), after waiting until they are all there. Null in disk
    // mode and when the pipe closes first. They stay valid and unchanged until the reader takes them with Read(k, nullptr).
    const unsigned char* PeekRead(unsigned n, unsigned* pdwSpan);

    int IsHighUsage();
    void WaitToLowUsage();
    void WaitFree(long long size);
    void WaitFreeAndPageCount(long long size, unsigned page);
    void WaitData(long long size);
    // A momentary hint: the answer may be stale by the time the caller acts on it.
    int IsBufferFull(unsigned n) { return static_cast<long long>(n) > FreeSize() ? 1 : 0; }
    // Adds one block after the write block; 0 when memory is exhausted or the pipe closed.
    int EnlargeBuffer(unsigned n);

    void SetMaximumPageCount(unsigned count);
    void IncreasePageCount();
    void DecreasePageCount();
    void DeleteBuffer();

    // For tests and traces: values read under the lock.
    long long TotalSize();
    long long FreeSize();
    long long DataSize();
    unsigned PageCount();
    bool IsDiskMode() const { return blDiskMode != 0; }
    long long MaximumSize() const { return llMaximumAllocateSize; }
    long long MinimumSize() const { return llMinimizeAllocateSize; }
    long long MemoryThreshold() const { return llMemoryThreshold; }

    // Set by the reader around one Read so that it returns at once when data are short.
    BYTE blNoWait;

private:
    struct BlockNode {
        BlockNode* pNext;
        unsigned char* pBlock;
    };

    void InitialThresholdValues();
    void CreateMappingFile(long long size);
    void CloseMappingFile();
    void ReadMappingFile(unsigned char* buf, long long len, long long offset);
    void WriteMappingFile(const unsigned char* buf, long long len, long long offset);
    BlockNode* NewNode();
    // Inserts a new node after the write block; false when memory is exhausted.
    bool GrowAfterWriteBlock();
    // The next block size worth of the ring at a position; moves the position by len.
    void Advance(BlockNode** ppBlock, long long* pllOffset, long long len);
    // Visits n bytes from (block, offset) on, one piece per block, and leaves the pair
    // behind them; copy(block, offset, piece) moves the bytes of one piece.
    template <typename CopyPiece>
    void WalkBlocks(BlockNode** ppBlock, long long* pllOffset, long long n, CopyPiece copy)
    {
        while (n > 0) {
            const long long llPiece = n < llBlockSize - *pllOffset ? n : llBlockSize - *pllOffset;
            copy(*ppBlock, *pllOffset, llPiece);
            n -= llPiece;
            Advance(ppBlock, pllOffset, llPiece);
        }
    }
    // Writer's growth decision for a write of n bytes (mutex held).
    void GrowForWrite(unsigned n);
    // Grows or waits until n bytes are free (lock held); false when the pipe closed first.
    bool WaitForRoom(QvLock& lock, unsigned n);
    // Both sides wait and neither can meet the other's need (the pipe cannot hold what
    // the writer is to write beside what the reader waits for): only these two threads
    // move a pipe, so the job fails here instead of waiting for good (lock held).
    bool FailIfStalled();
    // Waits on a condition under the lock; false when the pipe is closed, stalled, or the
    // wait failed (the pipe is then closed).
    bool WaitOpen(QvLock& lock, QV_CONDITION* pCondition);
    // Marks the pipe closed and wakes both sides (lock held).
    void CloseHeld();
    // Moves the write position to (block, offset) behind n new bytes and wakes the reader
    // when its need is met (lock held; unlocks).
    void PublishAndUnlock(QvLock& lock, BlockNode* pBlock, long long llOffset, unsigned n);
    // Wakes the writer when its recorded need is met (lock held; unlocks).
    void ReleaseWriterAndUnlock(QvLock& lock);
    long long LockedValue(const long long& llValue);

    BlockNode* pBlockRing;
    long long llTotalBufferSize;
    long long llFreeSize;
    long long llDataSize;
    long long llRequestedMinimum;
    long long llMaximumAllocateSize;
    long long llMinimizeAllocateSize;
    long long llBlockSize;
    DWORD dwMemoryUsageDivider;
    unsigned long long llDiskModeHardLimit;
    BlockNode* pReadBlock;
    long long llReadOffset;
    BlockNode* pWriteBlock;
    long long llWriteOffset;
    QV_CONDITION condDataReady;
    QV_CONDITION condFreeReady;
    long long llReadWaitSize;
    long long llWriteWaitSize;
    QV_MUTEX mtxPipe;
    FILE* pMappingFile;
    BYTE blDiskMode;
    QV_CRITICAL_SECTION csMappingFile;
    long long llMemoryThreshold;
    unsigned dwReservedSize;  // of the last ReserveWrite
    DWORD dwMaximumPageCount;
    DWORD dwPageCount;
    DWORD dwWaitPageCount;
    bool blClosed;  // under mtxPipe
    bool blCancelled;  // under mtxPipe; implies blClosed
    int32_t lFailureStatus;  // under mtxPipe
};

// A pipeline thread that has written its last packet closes the pipes it wrote: a reader
// that comes after the end of the job (a page end whose packets the delivery thread
// already took, say) then reads the end of the job instead of waiting for a writer that
// is gone. Null entries are skipped.
void CloseWrittenPipes(std::initializer_list<CExtPipe*> pipes);
