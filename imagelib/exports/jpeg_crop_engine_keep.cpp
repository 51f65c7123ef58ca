// This file lets the JPEG crop keep the crop and deskew engines' state around a page that
// runs the strip-wise engine (crop_engine_keep.h), by the engines' own state copy. Every
// step runs inside the JPEG crop call, which holds the engine from its opening to its
// closing: a copy is taken, put back and dropped (its held blocks let go) under the hold.
#include <new>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/engine_state_copy.h"
#include "imagelib/cropdeskew/strip_rows.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/jpegcrop/crop_engine_keep.h"

namespace {

void* TakeCopy()
{
    const JpegCropEngineState held;
    auto* copy = new (std::nothrow) CdcStateCopy;
    if (copy) copy->Take();
    return copy;
}

void PutCopyBack(void* copy)
{
    const JpegCropEngineState held;
    static_cast<CdcStateCopy*>(copy)->PutBack();
    delete static_cast<CdcStateCopy*>(copy);
}

void DropCopy(void* copy) { delete static_cast<CdcStateCopy*>(copy); }

void StartJob()
{
    const JpegCropEngineState held;
    cdcDropAllStripRows();
}

[[maybe_unused]] const bool gKeeperSet = (jpgKZSetCropEngineKeeper({TakeCopy, PutCopyBack, DropCopy, OpenJpegCropCall, CloseJpegCropCall, StartJob}), true);

}  // namespace
