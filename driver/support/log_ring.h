// Offset bookkeeping of the buffered log's ring. Lines never wrap: after a line, when
// 255 bytes or less remain before the end, that spare tail is skipped and writing goes
// on at the base, so a line always starts with at least kLineRoom bytes before the end.
// Every call runs under the owner's ring lock; only the byte copies into and out of the
// ring happen outside it (the producer touches free space only, the drainer data only).
#pragma once

#include "qv/qv_types.h"

class CLogRing {
public:
    static constexpr DWORD kDefaultSize = 0x80000;
    static constexpr DWORD kLineRoom = 256; // longest line, CR LF included

    // dwSize must exceed 2 * kLineRoom.
    explicit CLogRing(DWORD dwSize = kDefaultSize);
    ~CLogRing();
    CLogRing(const CLogRing&) = delete;
    CLogRing& operator=(const CLogRing&) = delete;

    bool IsAllocated() const { return pBase != nullptr; }

    // Free bytes a producer may count on.
    DWORD FreeSpace() const;
    bool HasRoomForLine() const { return FreeSpace() > kLineRoom; }
    char* WritePointer() { return pBase + dwWriteOffset; }
    // Counts dwLength bytes written at WritePointer (at most kLineRoom).
    void CheckUpdate(DWORD dwLength);

    // Unwritten bytes: first run from the read offset, then (after a wrap) a run
    // from the base.
    struct Pending {
        const char* pFirst;
        DWORD dwFirstLength;
        const char* pSecond;
        DWORD dwSecondLength;
        DWORD dwNewReadOffset;
        bool blWrapped;
    };
    Pending TakePending() const;
    // Marks what TakePending returned as written.
    void Release(const Pending& pending);

private:
    char* pBase;
    DWORD dwSize;
    DWORD dwReadOffset;
    DWORD dwWriteOffset;
    DWORD dwSpareTail;
};
