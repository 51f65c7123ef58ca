// The crop and deskew engine held by one export call: the busy flag taken when the call
// starts and released when it ends, a call that lost a block of the engine answering out
// of memory, and what a failure leaves. An export that continues a stream (a side
// analysed, then read; the sheets of a merge job) keeps the engines' state: a copy taken
// when the call starts is put back when it fails, so that the same call given again
// answers what it would have. Any other export resets both engines (plain and carrier
// sheet) of its own caller's state after a failure, which ends that caller's streams:
// its next call starts its side as the first document of a job. A hold taken on a thread that holds the engine already nests
// in it: the flag is released with the outermost, so an export that sets the engine's
// flags and makes strip-wise calls keeps it throughout; a nested hold resets on failure.
// The outermost hold puts the engines' state of its caller's jobs in place
// (engine_callers.h): a call of another kind between a job's calls neither sees nor
// changes that job.
#pragma once

#include "imagelib/cropdeskew/engine_callers.h"
#include "imagelib/cropdeskew/engine_state_copy.h"
#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/export_frame.h"

class CropEngineHold {
public:
    enum class OnFailure { kReset, kKeepStream };

    // Waits until no other thread holds the engine (a hold of a thread that holds it
    // already nests in it), puts the caller's state in place and, with kKeepStream,
    // copies it.
    CropEngineHold(ExportFrame& frame, CdcCaller caller, OnFailure onFailure = OnFailure::kReset);
    CropEngineHold(const CropEngineHold&) = delete;
    CropEngineHold& operator=(const CropEngineHold&) = delete;
    // Without Finish (the call threw) the copy is put back.
    ~CropEngineHold();

    // A block the engine could not get fails a call that would succeed (-4001 / -1012);
    // a negative result puts the copy back or resets both engines; the hold is let go;
    // the frame writes the status and returns the message.
    int64_t Finish(int line = __builtin_LINE());
    // Fails the call now if a block of the engine failed: for an export that writes the
    // block given itself, before it writes.
    void FailOnLostBlock();

private:
    void Release();

    ExportFrame& frame_;
    AllocationWatch allocations_;
    OnFailure onFailure_;
    CdcStateCopy copy_;
    bool held_ = true;
};

// A JPEG crop call runs the strip-wise and the page crop exports on its page: from its
// opening to its closing on a thread, their calls run on the JPEG crop's own state, and
// the engine is held throughout (its job slots, the lines the sides' next pages skip and
// the engines' state copies are shared with the other thread's crop calls), so a crop
// export of another thread waits until the JPEG crop call has ended.
void OpenJpegCropCall();
void CloseJpegCropCall();
// The JPEG crop's strip-wise state in place, the engine held (nested in the call's hold):
// for copying it and putting a copy back.
class JpegCropEngineState {
public:
    JpegCropEngineState();
    ~JpegCropEngineState();
    JpegCropEngineState(const JpegCropEngineState&) = delete;
    JpegCropEngineState& operator=(const JpegCropEngineState&) = delete;
};
// The caller whose state an export's call runs on this thread (the JPEG crop's in one).
CdcCaller CropEngineCaller(CdcCaller exportCaller);
