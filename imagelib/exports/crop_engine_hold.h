// The crop and deskew engine held by one export call: the busy flag taken when the call
// starts and released when it ends, with both engines (plain and carrier sheet) reset
// after a failure so the next call starts its side again.
#pragma once

#include "imagelib/services/export_frame.h"

class CropEngineHold {
public:
    // Waits until no other caller holds the engine.
    explicit CropEngineHold(ExportFrame& frame);
    CropEngineHold(const CropEngineHold&) = delete;
    CropEngineHold& operator=(const CropEngineHold&) = delete;
    ~CropEngineHold();

    // A negative result resets both engines; *calledFlag (when given) is set; the busy
    // flag is released; the frame writes the status and returns the message.
    int64_t Finish(bool* calledFlag = nullptr, int line = __builtin_LINE());

private:
    ExportFrame& frame_;
    bool held_ = true;
};
