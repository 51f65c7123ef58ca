// The handle the front end holds for the open scanner. Each open hands out a value of its
// own, never the scanner's address: the memory of a closed scanner may be the next
// one's, and a handle of an earlier open must still be told from the open one. Every
// entry point that takes a handle finds the scanner through ScannerOfHandle.
#pragma once

#include <sane/sane.h>

struct Qorvane_Scanner;

// The handle of the scanner that has just been opened.
SANE_Handle IssueHandle(Qorvane_Scanner* s);

// The open scanner when `handle` is its handle, else null (a closed or stale handle, one
// never handed out). Async-signal-safe.
Qorvane_Scanner* ScannerOfHandle(SANE_Handle handle);

// The open scanner is being closed: its handle names no scanner from now on.
void RetireHandle();
