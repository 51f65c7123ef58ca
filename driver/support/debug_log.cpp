// Process-wide log settings and the log entry points.
#include "driver/support/debug_log.h"

#include <cstdarg>
#include <ctime>

DWORD gdwDebugLevel = 0;
char szSavePath[256] = "/tmp/DrvLog/";
char szLogFile[256] = "";
DWORD dwResetUSB = 0;
DWORD dwResetUSBTimeout = 0;
CDbgPrint* pDbg = nullptr;
BYTE blDebugInitialized = 0;

void InitializeDbg(void*) { blDebugInitialized = 1; }
void TerminateDbg() { blDebugInitialized = 0; }
int DbgPrintf(DWORD, const char*, ...) { return 0; }
void DbgDump(DWORD, const void*, DWORD) {}
int DbgNewThread(QWORD) { return 0; }
int DbgDelThread(QWORD) { return 0; }
void DeleteDebugRawFile(const char*) {}
void AppendDebugRawFile(const char*, const void*, DWORD) {}
double MyGetTickCount() { return clock() / (CLOCKS_PER_SEC / 1000.0); }
void DumpSystemEnvironmentToLog() {}

std::string SafeFileNamePart(const char* pszText)
{
    std::string name = pszText ? pszText : "";
    for (char& c : name) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
        if (!keep) c = '_';
    }
    if (name == "." || name == "..") name.assign(name.size(), '_');
    return name;
}
