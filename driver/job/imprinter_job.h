// Where the device's life and its jobs meet the post-imprinter: detection at the device
// set-up, release, head and motor at job start and end and at QVStopJob, and the reset
// of the imprinter's own NVM record. Each runs under the caller's device lock.
#pragma once

#include "qv/qv_types.h"

struct CScannerManagerScannerItem;
class CImprinter;

// The imprinter object when it reports an imprinter attached; else null.
CImprinter* PresentImprinter(const CScannerManagerScannerItem* pItem);

// Inquiry byte 97 bit 0x04: creates the object and detects imprinter and head; false
// (the set-up fails) when the information of a present imprinter cannot be read. The
// older build has no imprinter.
bool SetUpImprinter(CScannerManagerScannerItem* pItem, BYTE bInquiry97);
// Deletes the object (printing turned off).
void ReleaseImprinter(CScannerManagerScannerItem* pItem);

// Job start: motor on (prefire with print settings or ExtParam0 bit 14), head on when
// printing. False with the I/O object's status.
bool StartImprinterForJob(CScannerManagerScannerItem* pItem);
// Job end: head off and motor stop unless ExtParam0 bit 14 hands them to QVStopJob, then
// the print settings cleared. False (settings kept) when a command failed.
bool EndImprinterForJob(CScannerManagerScannerItem* pItem);
// QVStopJob: ends what the job left running. 0, or the failed step's status.
long StopImprinterAtStopJob(CScannerManagerScannerItem* pItem);

// QVInitializeNVM: the imprinter's own NVM record with counters cleared and the serial
// number and today's date set. Results are ignored.
void ResetImprinterNVM(CScannerManagerScannerItem* pItem, const char* pszSerial, DWORD dwSerialSize);

// QVSetImprinterParameter: when the caller asked for the print at the end of the job
// (ExtParam0 bit 14) on a feeder scan, the sheet goes to the imprinter at once and head
// and motor stop. False with the I/O object's status.
bool HandOverOnRequest(CScannerManagerScannerItem* pItem);
