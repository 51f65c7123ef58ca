// This file lets the JPEG crop keep the crop and deskew engines' state around a page that
// runs the strip-wise engine (crop_engine_keep.h), by the engines' own state copy.
#include <new>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/engine_state_copy.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/jpegcrop/crop_engine_keep.h"

namespace {

// The engine is held (its busy flag) while its state is copied or put back, as the crop
// exports hold it while they run it; the state is the JPEG crop's strip-wise one.
struct EngineHeld {
    EngineHeld()
    {
        cdcRun();
        cdcRunFor(CropEngineCaller(CdcCaller::kStripCrop));
    }
    ~EngineHeld() { cdcRelease(); }
};

void* TakeCopy()
{
    const EngineHeld held;
    auto* copy = new (std::nothrow) CdcStateCopy;
    if (copy) copy->Take();
    return copy;
}

void PutCopyBack(void* copy)
{
    const EngineHeld held;
    static_cast<CdcStateCopy*>(copy)->PutBack();
    delete static_cast<CdcStateCopy*>(copy);
}

void DropCopy(void* copy) { delete static_cast<CdcStateCopy*>(copy); }

[[maybe_unused]] const bool gKeeperSet = (jpgKZSetCropEngineKeeper({TakeCopy, PutCopyBack, DropCopy, OpenJpegCropCall, CloseJpegCropCall}), true);

}  // namespace
