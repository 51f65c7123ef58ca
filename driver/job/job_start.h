// Job start (StartJob of job_steps.h) and its lamp check. StartJob runs on the caller's
// thread for the first QVStartScan of a job: it reserves and checks the device, turns
// the application's request into the device's, programs the window, hardware image
// processing and duplex transfer mode, builds the chains, sizes buffers and pipes,
// computes the thread plan, and starts the plan's threads with the I/O thread last.
// Everything it makes belongs to the job context and is released by EndJob, also after
// a failed start.
#pragma once

struct CScannerManagerScannerItem;

// 1 when the lamp is ready, else 0 with lStatusCode set (-MOKU_SCANNER_WARM_UP warming up, QV_STATUS_LAMP_OFF off,
// or the I/O status of a failed exchange).
int DoLightCheck(CScannerManagerScannerItem* item);

