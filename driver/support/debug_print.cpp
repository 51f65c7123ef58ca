// The log writer: line format, thread columns, the ring's producer side and the writer
// thread that drains it.
#include "driver/support/debug_print.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "driver/support/debug_log.h"
#include "pelvox/trusted_file.h"

namespace {
const unsigned kRingPollMicroseconds = 10;
const int kBlanksPerColumn = 4;
} // namespace

CDbgPrint::CDbgPrint(const char* pszPath, DWORD dwFlags_, DWORD dwLevel_)
    : logPath(pszPath ? pszPath : ""), dwFlags(dwFlags_), dwLevel(dwLevel_), blCreated(true),
      pRing(nullptr), hWriterThread(0), dwWriterThreadId(0), blStop(false), blExited(false),
      dwColumns{}
{
    if (dwLevel == 0) return;
    dwColumns[0] = GetCurrentQvThreadId();
    const bool blRingLock = CreateQvCriticalSection(&csRing);
    const bool blPrintLock = CreateQvCriticalSection(&csPrint);
    if (!blRingLock || !blPrintLock) {
        // A log without its locks writes nothing.
        if (blRingLock) DestroyQvCriticalSection(&csRing);
        if (blPrintLock) DestroyQvCriticalSection(&csPrint);
        dwLevel = 0;
        blCreated = false;
        return;
    }
    if (!(dwFlags & kFlagBuffered)) return;
    pRing = new (std::nothrow) CLogRing();
    if (!pRing || !pRing->IsAllocated() ||
        !CreateQvThread(&hWriterThread, DebugPrintThread, this, &dwWriterThreadId)) {
        InitialInvalidQvThread(&hWriterThread);
        blCreated = false;
    }
}

CDbgPrint::~CDbgPrint()
{
    if (dwLevel == 0) return;
    if (IsValidQvThread(hWriterThread)) {
        blStop = true;
        // A writer that could not be joined may still use its ring: it is left to it.
        if (!WaitQvThread(hWriterThread)) pRing = nullptr;
        DestroyQvThread(&hWriterThread);
    }
    DestroyQvCriticalSection(&csRing);
    DestroyQvCriticalSection(&csPrint);
    delete pRing;
}

// Formats the whole line into pLine (CLogRing::kLineRoom bytes); the message is cut so
// that the line with its CR LF fits.
int CDbgPrint::FormatLine(char* pLine, QWORD dwThreadId, const char* pszFormat, va_list args)
{
    const int kRoom = static_cast<int>(CLogRing::kLineRoom) - 2; // before CR LF
    int n = 0;
    // Moves past what a printf call wrote, which is cut at the room it was given.
    auto advance = [kRoom](int at, int written) {
        return written < 0 ? at : (written > kRoom - at ? kRoom : at + written);
    };
    if (dwFlags & kFlagIds) {
        n = advance(n, std::snprintf(pLine + n, kRoom - n + 1, "%x-%x:", GetCurrentQvProcessId(),
                                     static_cast<unsigned>(dwThreadId)));
    }
    if (dwFlags & kFlagTime) {
        n = advance(n, std::snprintf(pLine + n, kRoom - n + 1, "%.3f : ", MyGetTickCount()));
    }
    int column = 0;
    for (int i = 0; i < kThreadColumns; ++i) {
        if (dwColumns[i] == dwThreadId) {
            column = i;
            break;
        }
    }
    for (int i = 0; i < column * kBlanksPerColumn && n < kRoom; ++i) pLine[n++] = ' ';
    // Each terminator lands at index kRoom at the latest, where CR goes next.
    n = advance(n, std::vsnprintf(pLine + n, kRoom - n + 1, pszFormat, args));
    pLine[n++] = '\r';
    pLine[n++] = '\n';
    return n;
}

int CDbgPrint::ThreadvPrintf(QWORD dwThreadId, DWORD dwLevel_, const char* pszFormat, va_list args)
{
    if (dwLevel == 0 || dwLevel_ > dwLevel || !pszFormat) return 0;
    char line[CLogRing::kLineRoom];
    QvLock lock(&csPrint);
    if (!lock.Held()) return 0;
    int length = FormatLine(line, dwThreadId, pszFormat, args);
    if (pRing) {
        // A ring whose lock fails loses the line rather than overrun unread ones.
        if (!WaitFreeSpace()) return 0;
        std::memcpy(pRing->WritePointer(), line, static_cast<size_t>(length));
        CheckUpdate(static_cast<DWORD>(length));
    } else {
        DebugSaveFileBin(logPath.c_str(), line, static_cast<DWORD>(length), kSaveAppend);
    }
    return length;
}

int CDbgPrint::ThreadPrintf(QWORD dwThreadId, DWORD dwLevel_, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int length = ThreadvPrintf(dwThreadId, dwLevel_, pszFormat, args);
    va_end(args);
    return length;
}

int CDbgPrint::Print(DWORD dwLevel_, const char* pszText)
{
    return Printf(dwLevel_, "%s", pszText ? pszText : "");
}

int CDbgPrint::Printf(DWORD dwLevel_, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int length = ThreadvPrintf(GetCurrentQvThreadId(), dwLevel_, pszFormat, args);
    va_end(args);
    return length;
}

int CDbgPrint::NewThreadColumn(QWORD dwThreadId)
{
    if (dwLevel == 0) return 0;
    int taken = 0;
    QvLock lock(&csPrint);
    for (int i = 0; lock.Held() && i < kThreadColumns; ++i) {
        if (dwColumns[i] == 0) {
            dwColumns[i] = dwThreadId;
            taken = 1;
            break;
        }
    }
    return taken;
}

int CDbgPrint::DeleteThreadColumn(QWORD dwThreadId)
{
    if (dwLevel == 0) return 0;
    int released = 0;
    QvLock lock(&csPrint);
    for (int i = 0; lock.Held() && i < kThreadColumns; ++i) {
        if (dwColumns[i] == dwThreadId) {
            dwColumns[i] = 0;
            released = 1;
            break;
        }
    }
    return released;
}

bool CDbgPrint::WaitFreeSpace()
{
    for (;;) {
        QvLock lock(&csRing);
        if (!lock.Held()) return false;
        if (pRing->HasRoomForLine()) return true;
        lock.Unlock();
        usleep(kRingPollMicroseconds);
    }
}

void CDbgPrint::CheckUpdate(DWORD dwLength)
{
    QvLock lock(&csRing);
    if (lock.Held()) pRing->CheckUpdate(dwLength);
}

bool CDbgPrint::DrainRing()
{
    QvLock take(&csRing);
    if (!take.Held()) return false;
    CLogRing::Pending pending = pRing->TakePending();
    take.Unlock();
    if (pending.dwFirstLength == 0 && pending.dwSecondLength == 0) return false;
    // One open per batch; a file that cannot be opened drops the batch.
    int fd = OpenTrustedFile(logPath, O_WRONLY | O_CREAT | O_APPEND);
    if (fd >= 0) {
        if (WriteAll(fd, pending.pFirst, pending.dwFirstLength)) {
            WriteAll(fd, pending.pSecond, pending.dwSecondLength);
        }
        close(fd);
    }
    QvLock release(&csRing);
    if (release.Held()) pRing->Release(pending);
    return true;
}

void* CDbgPrint::DebugPrintThread(void* pArgument)
{
    CDbgPrint* pThis = static_cast<CDbgPrint*>(pArgument);
    for (;;) {
        // Read the stop flag before draining, so lines written before the stop are
        // still written out.
        bool blStopSeen = pThis->blStop;
        usleep(kRingPollMicroseconds);
        pThis->DrainRing();
        if (blStopSeen) break;
    }
    pThis->blExited = true;
    return nullptr;
}

int CDbgPrint::DebugSaveFileBin(const char* pszPath, const void* pData, DWORD dwLength, DWORD dwFlags_)
{
    if (!pszPath) return 0;
    std::string path = pszPath;
    if (dwFlags_ & kSaveInSavePath) {
        if (!IsPlainFileName(pszPath)) return 0;
        path = std::string(szSavePath) + pszPath;
    }
    if ((dwFlags_ & 0xFF) == kSaveCreate) {
        if (dwLength == 0) return RemoveTrustedFile(path) ? 1 : 0;
        return WriteTrustedFile(path, pData, dwLength, true) ? 1 : 0;
    }
    if (!pData && dwLength) return 0;
    return WriteTrustedFile(path, pData, dwLength, false) ? 1 : 0;
}
