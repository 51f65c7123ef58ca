// Turns driver and image-library codes into SANE status values.
#pragma once

#include <sane/sane.h>

#include <cstdint>

enum ErrorSource {
    ERR_TYPE_API = 0,     // the older driver interface (code fetched from the driver)
    ERR_TYPE_VELTRO = 1,  // the image library (a message or a status code)
    ERR_TYPE_NEWAPI = 2,  // the QV API
};

// SANE status of a failure. For ERR_TYPE_API the code is asked of the older driver
// (GetLastStatusCode, else GetScannerStatusEx) and written back through pCode when
// given; for the other sources *pCode is mapped (0 without a pointer). An unknown
// source gives SANE_STATUS_IO_ERROR.
SANE_Status GetSaneStatus(int source, int64_t* pCode);

// GetSaneStatus for a failed send of the scan request: the driver's parameter check
// refusing it is the caller's invalid argument.
SANE_Status ScanRequestStatus(int source, int64_t* pCode);

// Status of a failed QVStartScan. The driver's parameter check refusing the job's settings
// (a combination the scanner cannot send, such as JPEG of both sides in a duplex mode that
// mixes them) is an unsupported setting, not an I/O failure; the log says so, and with a
// duplex source which sources may still scan.
SANE_Status ScanStartStatus(long code, bool duplex);

// Driver code to SANE status by the table of the interface that is bound (g_bNewQvApi).
SANE_Status LLDToSaneErrorCode(int64_t code);

// The two driver tables and the image-library table, independent of what is bound.
SANE_Status QvApiCodeToSane(int64_t code);
SANE_Status OlderApiCodeToSane(int64_t code);
SANE_Status ImageLibCodeToSane(int64_t code);

// Status of a failed system call by its errno: memory, descriptors or threads that ran
// out read "Out of memory", a refused access "Access to resource has been denied",
// anything else "Error during device I/O".
SANE_Status SystemErrorToSane(int error);

// Name of a SANE status for the log ("SANE_STATUS_UNKNOWN" outside 0 to 11).
const char* get_error_string(SANE_Status status);
