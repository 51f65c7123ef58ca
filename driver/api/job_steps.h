// The job pipeline's steps as the scan control calls run them on the caller's thread:
// the first QVStartScan of a job runs StartJob, every QVStartScan runs StartPage and
// starts one delivery thread, every QVStopScan joins that thread and runs EndPage, and
// the page end that clears blScanning is followed by EndJob.
#pragma once

struct CScannerManagerScannerItem;

// 1 when the job runs (blScanning set), 0 with the reason in lStatusCode.
int StartJob(CScannerManagerScannerItem* pItem);
// Prepares the read hand-over for the next page; 1.
int StartPage(CScannerManagerScannerItem* pItem);
// 1 when the page ended well, 0 with the reason in lStatusCode. Clears blScanning when
// the job is over and sets lStopScanResult to 1 when a multifeed is to be reported.
int EndPage(CScannerManagerScannerItem* pItem);
// Joins the job's threads and frees what the job made; 1, or 0 with lStatusCode set.
int EndJob(CScannerManagerScannerItem* pItem);
// Body of the page's delivery thread; the argument is the job context.
void* APReadThread(void* pContext);
// The delivery thread's end after an exception ended it: the caller's call-back gets the
// status alone, so that the page fails rather than waits.
void APReadThreadFailed(void* pContext, long lStatus);
