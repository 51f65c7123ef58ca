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

// The engines' state a caller's jobs run on, by value: the records name the buffers
// they own, which move with them.
struct CdcJobState {
    CDCRecordSet sets[2];
    CDCModule module;
    CDCSSettings settings;
    CDCSImage slots[2];
    CDCSImageOut imageOut;
    long dstWidth = 0, dstHeight = 0;
    CdcRandomState random{};

    // The live state's records.
    static CdcJobState Live();
    // These records take the live ones' place; the buffers the live ones named are left
    // as they are (a caller that still owns them has its copy).
    void Install() const;
    // Frees every buffer these records own and empties them.
    void FreeBuffers();
};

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
    CdcJobState state_;
    int32_t sheetType_ = 0;
};
