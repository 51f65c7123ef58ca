// Page acquisition: the steps of sane_start. The first page of a job builds the scan
// request and gamma tables and starts the driver's job; every page is started with
// QVStartScan and waited for until the image call-back has brought all of it into the
// page buffer. All of it runs on the front end's thread.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

// Wait between sends of the scan parameter while the scanner warms up (1 s).
extern unsigned g_uWarmUpRetryMicroseconds;
constexpr int kMaxParameterSends = 32;

// SANE parameters from the options into params and params_after_ip.
// SANE_STATUS_INVAL for a colour mode outside the three.
SANE_Status ComputeSaneParameters(Qorvane_Scanner* s);

// First page of a job: resolves the source, cache settings, JPEG transfer and outputs,
// builds newScanParam and the gamma tables (the tables to send go to sentGamma) and
// starts the driver's job.
SANE_Status StartScanJob(Qorvane_Scanner* s, uint8_t sentGamma[4][256]);

// Starts the next page and waits for it; on success the page is ready to read and
// params_after_ip describes it. sentGamma is sent with the job's first page only.
SANE_Status AcquirePage(Qorvane_Scanner* s, const uint8_t sentGamma[4][256]);

// Stops the previous page, checks the feeder for paper, on the job's first page
// allocates the page buffer and sends the parameter and gamma tables, and starts the
// page. 1 started; 0 with *status set.
int SetParameterAndStartScan(Qorvane_Scanner* s, SCANPARAMETER_VER200* p,
                             const uint8_t sentGamma[4][256], SANE_Status* status);

// After the previous page was stopped: counts it; SANE_STATUS_NO_DOCS on the flatbed
// (one page a job), SANE_STATUS_CANCELLED when a cancel came, else SANE_STATUS_GOOD.
SANE_Status StepToNextPage(Qorvane_Scanner* s);

// Waits for the page's end (restarting the page for each piece of a long page);
// SANE_STATUS_GOOD when the page is in the buffer, else the mapped driver status.
SANE_Status GetDataFromScanner(Qorvane_Scanner* s, Image_Info* info);

// The largest page buffer: well above the largest page a sheet-fed scanner sends (a
// ledger sheet in colour at 600 dpi, some 200 MB). A larger one comes of sizes no paper has.
constexpr uint64_t kLargestPageBytes = uint64_t{512} << 20;

// Allocates the page buffer of size bytes; 0 with SANE_STATUS_NO_MEM when it cannot be
// had, and, with a log line and no try, when size is above kLargestPageBytes.
int AllocDriverBuffer(Qorvane_Scanner* s, uint64_t size, SANE_Status* status);

// The page's Image_Info as the scan parameter describes it.
void InitialImageInfo(const Qorvane_Scanner* s, Image_Info* info);

// params_after_ip from the page as it will be delivered.
void UpdateSaneParameter(Qorvane_Scanner* s, const Image_Info& info);
