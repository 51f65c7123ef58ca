// CDbgPrint: the driver's log writer (one instance, pDbg). Unbuffered, every line is
// appended to the log file by the printing thread. Buffered, lines go into a 512 KiB
// ring that a writer thread of its own drains into the file, so pipeline threads wait
// for the disk only when the ring is full.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>

#include "driver/support/log_ring.h"
#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

class CDbgPrint {
public:
    static constexpr DWORD kFlagTime = 0x1;     // prefix the processor time
    static constexpr DWORD kFlagIds = 0x2;      // prefix process and thread id
    static constexpr DWORD kFlagBuffered = 0x4; // ring and writer thread
    static constexpr int kThreadColumns = 8;

    static constexpr DWORD kSaveCreate = 0x1;       // with length 0: delete
    static constexpr DWORD kSaveAppend = 0x2;
    static constexpr DWORD kSaveInSavePath = 0x100; // path relative to szSavePath

    // With level 0 nothing is made and every line is dropped. The creating thread
    // owns column 0.
    CDbgPrint(const char* pszPath, DWORD dwFlags, DWORD dwLevel);
    // Stops the writer thread after it has written what the ring still holds.
    ~CDbgPrint();
    CDbgPrint(const CDbgPrint&) = delete;
    CDbgPrint& operator=(const CDbgPrint&) = delete;

    // False when the ring or the writer thread could not be made.
    bool IsCreated() const { return blCreated; }
    bool HasWriterThread() const { return IsValidQvThread(hWriterThread); }

    // One line: returns its length, or 0 when level is above the writer's level.
    int ThreadvPrintf(QWORD dwThreadId, DWORD dwLevel, const char* pszFormat, va_list args);
    int ThreadPrintf(QWORD dwThreadId, DWORD dwLevel, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));
    int Print(DWORD dwLevel, const char* pszText);
    int Printf(DWORD dwLevel, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));

    // 1 when a column was taken / released, else 0.
    int NewThreadColumn(QWORD dwThreadId);
    int DeleteThreadColumn(QWORD dwThreadId);

    // kSaveCreate: delete (length 0) or rewrite the file; otherwise append. With
    // kSaveInSavePath the path is a plain name inside szSavePath. 1 on success.
    static int DebugSaveFileBin(const char* pszPath, const void* pData, DWORD dwLength, DWORD dwFlags);

private:
    int FormatLine(char* pLine, QWORD dwThreadId, const char* pszFormat, va_list args);
    // Polls until the ring has room for a line; false when its lock fails.
    bool WaitFreeSpace();
    void CheckUpdate(DWORD dwLength);
    // Writes what the ring holds to the log file; false when it held nothing.
    bool DrainRing();
    static void* DebugPrintThread(void* pArgument);

    std::string logPath;
    DWORD dwFlags;
    DWORD dwLevel;
    bool blCreated;
    CLogRing* pRing;
    QV_THREAD hWriterThread;
    QWORD dwWriterThreadId;
    std::atomic<bool> blStop;
    std::atomic<bool> blExited;
    QV_CRITICAL_SECTION csRing;  // ring offsets, between printers and the writer thread
    QV_CRITICAL_SECTION csPrint; // line formatting and the thread columns
    QWORD dwColumns[kThreadColumns];
};
