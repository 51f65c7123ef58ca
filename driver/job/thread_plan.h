// The thread plan of a job: an 8-bit mask of job properties that selects the job's
// threads and one of 22 pipe layouts.
//   bit 0 (1)   a front image-process chain: image-processing thread
//   bit 1 (2)   de-multiplexed duplex: de-multiplexing thread
//   bit 2 (4)   duplex: rear pipes
//   bit 3 (8)   interleaved duplex: other rear pipe sizes
//   bit 4 (16)  IR/UV: splitting thread
//   bit 5 (32)  JPEG decode for the chains (and encode again unless bit 7)
//   bit 6 (64)  JPEG decode and encode without line processing (unless bit 7)
//   bit 7 (128) direct JPEG: decode thread only
#pragma once

#include "driver/job/job_plan.h"
#include "driver/job/job_sizing.h"
#include "qv/qv_types.h"

struct CScannerManagerScannerItem;

constexpr BYTE kPlanImageProcess = 0x01;
constexpr BYTE kPlanDeMux = 0x02;
constexpr BYTE kPlanDuplex = 0x04;
constexpr BYTE kPlanInterleave = 0x08;
constexpr BYTE kPlanIRUV = 0x10;
constexpr BYTE kPlanJpegDecode = 0x20;
constexpr BYTE kPlanJpegEncode = 0x40;
constexpr BYTE kPlanDirectJpeg = 0x80;

// The plan number from the job context's flags and chains.
BYTE ComputeThreadPlan(const CScannerManagerScannerItem* pItem);

// True when the plan has a pipe layout.
bool IsKnownThreadPlan(BYTE bPlan);

// Creates the plan's pipes (each entered in pPipes), wires the pipe members and each
// thread's pipes (WireThreadPipes), then allocates the plan's decode, encode and IR/UV buffers. Throws std::bad_alloc (or the
// pipe's disk failure) when memory or the temporary file is short; what was made so far
// stays listed in the job context for the job end. False for a plan without a layout
// (nothing made).
bool CreatePlanPipes(CScannerManagerScannerItem* pItem, BYTE bPlan, const PipeSizes& sizes);

// Fails every pipe of the job with the status (the first status a pipe fails with stays):
// each wait on them returns and their readers read the job's end with it.
void FailJobPipes(CScannerManagerScannerItem* pItem, int32_t lStatus);
// Cancels every pipe of the job (CExtPipe::Cancel): each wait on them returns and
// nothing more passes them. The caller holds csCancel, under which pipes are listed and
// deleted, as it may run on any thread.
void CancelJobPipes(CScannerManagerScannerItem* pItem, int32_t lStatus);

// Hands each thread of the plan its pipes. The threads form one line: the I/O thread,
// the de-multiplexer or the IR/UV splitter, JPEG decode, image processing, JPEG encode,
// then the delivery; each link is the pipe the plan makes for it, the I/O pipes out of
// the I/O thread and the read pipes into the delivery. A thread the plan does not run
// keeps null pipes.
void WireThreadPipes(JobPlan* pPlan, BYTE bPlan);
// Clears every thread's pipes.
void ClearThreadPipes(JobPlan* pPlan);
