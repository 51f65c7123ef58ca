// The driver's trace log and raw dumps. Set up once per process by InitializeDbg from
// Debug.conf in the debug folder (keys DebugLevel, SavePath, BufferedLog) and QVLLD.conf
// (ResetUSB, ResetUSBTimeout); a line is "%x-%x:" (process and thread id), "%.3f : "
// (processor time in ms), four blanks per thread column, the text and CR LF.
// Trace levels: 1 API calls, job steps and device commands; 2 pipes and calibration;
// 3 and up raw dumps; 5 and up the image library's own log.
#pragma once

#include <string>

#include "qv/qv_types.h"

class CDbgPrint;

extern DWORD gdwDebugLevel;     // 0 writes nothing
extern char szSavePath[256];    // folder of the log and dumps; always ends with '/'
extern char szLogFile[256];     // szSavePath + "QVDrv.txt"
extern DWORD dwResetUSB;        // reset matching USB devices before listing and opening
extern DWORD dwResetUSBTimeout; // microseconds to wait after a reset; 0 means 3,000,000; at most 10,000,000
extern CDbgPrint* pDbg;
extern BYTE blDebugInitialized;

// Reads both configuration files and creates the log writer; does nothing after its
// first run until TerminateDbg. The argument is ignored.
void InitializeDbg(void* pReserved);
// Deletes the log writer (writing what it still holds) and allows a new set-up.
void TerminateDbg();

// Writes one line when level <= gdwDebugLevel; returns the bytes written or 0.
int DbgPrintf(DWORD dwLevel, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
// Hexadecimal dump, 16 bytes a line ("%04x : " then "%02x " per byte).
void DbgDump(DWORD dwLevel, const void* pData, DWORD dwSize);
// Take and release an indentation column for a pipeline thread; 1 on success.
int DbgNewThread(QWORD dwThreadId);
int DbgDelThread(QWORD dwThreadId);

// Delete szSavePath + name, or append bytes to it. The name must be a plain file name
// (no '/'); build device-derived parts of it with SafeFileNamePart.
void DeleteDebugRawFile(const char* pszName);
void AppendDebugRawFile(const char* pszName, const void* pData, DWORD dwLength);

// Processor time used by the process, in milliseconds.
double MyGetTickCount();
// Writes the start lines (date, process id, system name and release) at level 1.
void DumpSystemEnvironmentToLog();

// Makes a device-supplied text (such as the serial number) safe as part of a file
// name: keeps [A-Za-z0-9._-], maps every other byte to '_', and never yields "." or "..".
std::string SafeFileNamePart(const char* pszText);
