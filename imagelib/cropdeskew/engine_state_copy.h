// A copy of the crop and deskew engines' state between calls: both record sets with the
// buffers they own, the module's scalars, and the carrier-sheet layer's settings, side
// slots, merged layout, last output size and sheet type. Taken before a call that
// continues a stream and put back when the call fails, so that the same call given again
// finds the engines as the first one did.
#pragma once

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_records.h"

class CdcStateCopy {
public:
    CdcStateCopy() = default;
    CdcStateCopy(const CdcStateCopy&) = delete;
    CdcStateCopy& operator=(const CdcStateCopy&) = delete;
    // Releases the copy unless it was put back.
    ~CdcStateCopy();

    // Copies the live state; false when memory ran out (nothing is kept then).
    bool Take();
    bool Taken() const { return taken_; }
    // The live state is released and the copy takes its place.
    void PutBack();

private:
    void Release();

    bool taken_ = false;
    CDCRecordSet sets_[2];
    CDCModule module_;
    CDCSSettings settings_;
    CDCSImage slots_[2];
    CDCSImageOut imageOut_;
    long dstWidth_ = 0, dstHeight_ = 0;
    int32_t sheetType_ = 0;
};
