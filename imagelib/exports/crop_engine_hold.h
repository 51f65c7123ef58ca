// The crop and deskew engine held by one export call: the busy flag taken when the call
// starts and released when it ends, a call that lost a block of the engine answering out
// of memory, and both engines (plain and carrier sheet) reset after a failure so the next
// call starts its side again. A hold taken on a thread that holds the engine already nests
// in it: the flag is released with the outermost, so an export that sets the engine's flags
// and makes strip-wise calls keeps it throughout.
#pragma once

#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/export_frame.h"

class CropEngineHold {
public:
    // Waits until no other thread holds the engine.
    explicit CropEngineHold(ExportFrame& frame);
    CropEngineHold(const CropEngineHold&) = delete;
    CropEngineHold& operator=(const CropEngineHold&) = delete;
    ~CropEngineHold();

    // A block the engine could not get fails a call that would succeed (-4001 / -1012);
    // a negative result resets both engines; *calledFlag (when given) is set; the hold is
    // let go; the frame writes the status and returns the message.
    int64_t Finish(bool* calledFlag = nullptr, int line = __builtin_LINE());
    // Fails the call now if a block of the engine failed: for an export that writes the
    // block given itself, before it writes.
    void FailOnLostBlock();

private:
    void Release();

    ExportFrame& frame_;
    AllocationWatch allocations_;
    bool held_ = true;
};
