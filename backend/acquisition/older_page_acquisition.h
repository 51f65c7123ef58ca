// Page acquisition through a driver of the older interface: the same page steps as the
// QV API's, with the older calls. The page is read by the front end's thread itself
// (ReadScan), with no delivery thread and no image call-back.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

// Starts the driver's job (StartScanJob); the mapped last status when it fails.
SANE_Status StartOlderScanJob();

// The page steps of SetParameterAndStartScan with the older calls: stops the previous
// page, asks the feeder for paper, on the job's first page allocates the page buffer
// and sends the batch, scan and gamma settings, and starts the page.
// 1 started; 0 with *status set.
int SetOlderParameterAndStartScan(Qorvane_Scanner* s, const uint8_t sentGamma[4][256],
                                  SANE_Status* status);

// Reads the started page into the page buffer in pieces of at most 10 MiB.
SANE_Status GetOlderDataFromScanner(Qorvane_Scanner* s, const Image_Info& info);

// The page's Image_Info as the older scan parameter describes it.
void InitialOlderImageInfo(const Qorvane_Scanner* s, Image_Info* info);

// Ends the page (DoCancel first when bytes remain or the user cancelled) and the job.
void EndOlderScanJob(Qorvane_Scanner* s, bool userCancel);
