// Process-wide log settings, the set-up from the configuration files, and the entry
// points the rest of the driver calls.
#include "driver/support/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>
#include <sys/utsname.h>

#include "build_settings.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_print.h"
#include "driver/support/qv_thread.h"
#include "pelvox/trusted_file.h"

// Holds the process-wide log state and routes trace lines and raw dumps to their files.
// InitializeDbg reads the settings, creates the writer and then reads the USB settings, whose
// notes need the log. DbgPrintf filters by gdwDebugLevel and hands lines to pDbg, or appends them
// to szLogFile itself when there is no writer; DbgDump and the start lines pass through it.
// TerminateDbg deletes the writer, so it must not run while another thread is still logging.
DWORD gdwDebugLevel = 0;
char szSavePath[256] = PELVOX_DRVLOG_DIR;
char szLogFile[256] = "";
DWORD dwResetUSB = 0;
DWORD dwResetUSBTimeout = 0;
CDbgPrint* pDbg = nullptr;
BYTE blDebugInitialized = 0;

namespace {

const DWORD kDumpBytesPerLine = 16;

void CopyText(char (&target)[256], const std::string& text)
{
    // Text over 255 characters is cut. A SavePath taken from Debug.conf is short enough for both
    // the folder and the log file's path to fit whole.
    std::snprintf(target, sizeof target, "%s", text.c_str());
}

} // namespace

namespace {

void SetUpDbg()
{
    const DebugFolders& folders = GetDebugFolders();
    // Every set-up starts from the defaults, so a removed Debug.conf switches logging off.
    DebugConfig config{0, 1, folders.drvLog};
    // What Debug.conf passes over is told once its log is up.
    std::vector<std::string> notes;
    ReadDebugConf(folders.drvLog + "Debug.conf", &config,
                  [&notes](const char* pszNote) { notes.emplace_back(pszNote); });
    gdwDebugLevel = config.dwDebugLevel;
    CopyText(szSavePath, config.savePath);
    CopyText(szLogFile, config.savePath + "QVDrv.txt");

    DWORD dwFlags = CDbgPrint::kFlagTime | CDbgPrint::kFlagIds;
    if (config.dwBufferedLog) dwFlags |= CDbgPrint::kFlagBuffered;
    // The nothrow form covers only the object's own allocation; copying the path inside the
    // constructor can still throw, which InitializeDbg catches. At level 0 the object exists but
    // drops its lines.
    pDbg = new (std::nothrow) CDbgPrint(szLogFile, dwFlags, gdwDebugLevel);
    if (pDbg && !pDbg->IsCreated()) {
        // With pDbg null, DbgPrintf falls back to writing straight to szLogFile, so a failed ring
        // or writer thread does not silence the log.
        delete pDbg;
        pDbg = nullptr;
    }
    DumpSystemEnvironmentToLog();
    // The note goes in as an argument, not as the format, because it can quote configuration text
    // containing '%'.
    for (const std::string& note : notes) DbgPrintf(1, "%s", note.c_str());
    // Read once the log is up, so that what it passes over or caps is logged.
    dwResetUSB = 0;
    dwResetUSBTimeout = 0;
    ReadDriverConf(folders, &dwResetUSB, &dwResetUSBTimeout,
                   [](const char* pszNote) { DbgPrintf(1, "%s", pszNote); });
}

}  // namespace

void InitializeDbg(void*)
{
    if (blDebugInitialized) return;
    try {
        SetUpDbg();
        // Set only after the whole set-up has succeeded, so that an exception leaves the next call
        // free to try again.
        blDebugInitialized = 1;
    } catch (...) {
        // Out of memory on the way: no log this time, nothing kept; the next set-up
        // tries again.
        delete pDbg;
        pDbg = nullptr;
        dwResetUSB = dwResetUSBTimeout = 0;
    }
}

void TerminateDbg()
{
    // The destructor stops the writer thread and lets it drain the ring first. The level and paths
    // stay set, so later lines take the direct route to the file.
    delete pDbg;
    pDbg = nullptr;
    blDebugInitialized = 0;
}

int DbgPrintf(DWORD dwLevel, const char* pszFormat, ...)
{
    // Before the first set-up the level is 0 and szLogFile is empty, so nothing is written, not
    // even a level 0 line.
    if (dwLevel > gdwDebugLevel || !pszFormat) return 0;
    va_list args;
    va_start(args, pszFormat);
    int length = 0;
    if (pDbg) {
        length = pDbg->ThreadvPrintf(GetCurrentQvThreadId(), dwLevel, pszFormat, args);
    } else if (szLogFile[0]) {
        // Without a writer, plain lines go straight to the file.
        char line[CLogRing::kLineRoom];
        // One byte is held back for the line feed. A 300-character message leaves 254 characters
        // and the terminator; n drops from 300 to 254, the line feed replaces the terminator, and
        // 255 bytes are written.
        int n = std::vsnprintf(line, sizeof line - 1, pszFormat, args);
        if (n >= 0) {
            if (n > static_cast<int>(sizeof line) - 2) n = static_cast<int>(sizeof line) - 2;
            line[n++] = '\n';
            if (CDbgPrint::DebugSaveFileBin(szLogFile, line, static_cast<DWORD>(n), CDbgPrint::kSaveAppend)) {
                length = n;
            }
        }
    }
    va_end(args);
    return length;
}

void DbgDump(DWORD dwLevel, const void* pData, DWORD dwSize)
{
    if (dwLevel > gdwDebugLevel || !pData) return;
    const BYTE* pBytes = static_cast<const BYTE*>(pData);
    for (DWORD dwOffset = 0; dwOffset < dwSize; dwOffset += kDumpBytesPerLine) {
        // Even an eight-digit offset needs only 11 characters of prefix, 48 for the bytes and a
        // terminator, 60 of the 64 available.
        char line[16 + 3 * kDumpBytesPerLine]; // offsets past 0xffff take more digits
        int n = std::snprintf(line, sizeof line, "%04x : ", dwOffset);
        // The last line may be short: 20 bytes give 16 behind "0000 : " and 4 behind "0010 : ".
        for (DWORD i = dwOffset; i < dwSize && i < dwOffset + kDumpBytesPerLine; ++i) {
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02x ", pBytes[i]);
        }
        DbgPrintf(dwLevel, "%s", line);
    }
}

// Also 0 when no column is free; such a thread's lines are still written, without indentation.
int DbgNewThread(QWORD dwThreadId) { return pDbg ? pDbg->NewThreadColumn(dwThreadId) : 0; }
int DbgDelThread(QWORD dwThreadId) { return pDbg ? pDbg->DeleteThreadColumn(dwThreadId) : 0; }

void DeleteDebugRawFile(const char* pszName)
{
    // Create with length 0 means removal in DebugSaveFileBin. The result is dropped, so a failed
    // removal goes unreported.
    CDbgPrint::DebugSaveFileBin(pszName, nullptr, 0, CDbgPrint::kSaveInSavePath | CDbgPrint::kSaveCreate);
}

void AppendDebugRawFile(const char* pszName, const void* pData, DWORD dwLength)
{
    // Not tied to the trace level: callers must check gdwDebugLevel themselves if the dump depends
    // on it.
    CDbgPrint::DebugSaveFileBin(pszName, pData, dwLength, CDbgPrint::kSaveInSavePath | CDbgPrint::kSaveAppend);
}

// Dividing by a double keeps the fraction that the log prefix prints. This is processor time, so
// it hardly moves while the process sleeps and cannot measure elapsed time.
double MyGetTickCount() { return static_cast<double>(clock()) / (CLOCKS_PER_SEC / 1000.0); }

void DumpSystemEnvironmentToLog()
{
    DbgPrintf(1, "============Debug Start============");
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local)) {
        // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 print as 2025/1.
        DbgPrintf(1, "Date: %d/%d/%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    }
    DbgPrintf(1, "Process ID: %x", GetCurrentQvProcessId());
    struct utsname system;
    if (uname(&system) != 0) system.sysname[0] = system.release[0] = '\0';
    DbgPrintf(1, "%s: Version %s", system.sysname, system.release);
}

std::string SafeFileNamePart(const char* pszText)
{
    std::string name = pszText ? pszText : "";
    for (char& c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
        // Replacing byte for byte keeps the length, so "A/B 1" becomes "A_B_1". Different texts
        // can end up as the same name.
        if (!keep) c = '_';
    }
    // Dots pass the loop above, so these two folder names need their own step: ".." becomes "__".
    // Null or empty text gives an empty string, which the caller must allow for.
    if (name == "." || name == "..") name.assign(name.size(), '_');
    return name;
}
