// What a failed call of the crop and deskew engines puts back: both record sets, the
// module's scalars, the carrier-sheet layer's settings, side slots, merged layout, last
// output size and sheet type, and where the engine's random sequence stands. Taken
// before a call that continues a stream and put back when the call fails, so that the
// same call given again finds the engines as the first one did.
//
// Nothing is copied but the records themselves: the engine replaces a buffer it kept from
// an earlier call rather than writing it, so the buffers the records name when the call
// starts are held (cdcHoldBlocks) while it runs. Those it lets go are freed once the call
// has kept its changes, or named again when the state is put back.
#pragma once

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/cdc_records.h"

class CdcStateCopy {
public:
    CdcStateCopy() = default;
    CdcStateCopy(const CdcStateCopy&) = delete;
    CdcStateCopy& operator=(const CdcStateCopy&) = delete;
    // Keeps the call's changes unless the copy was put back.
    ~CdcStateCopy();

    // Copies the live records and holds the buffers they name. Allocates nothing.
    void Take();
    // The buffers the call made are released and the copy takes the live state's place.
    void PutBack();
    // The call keeps its changes: the buffers it let go are freed.
    void Keep();

private:
    bool taken_ = false;
    CDCRecordSet sets_[2];
    CDCModule module_;
    CDCSSettings settings_;
    CDCSImage slots_[2];
    CDCSImageOut imageOut_;
    long dstWidth_ = 0, dstHeight_ = 0;
    int32_t sheetType_ = 0;
    CdcRandomState random_{};
};
