// This file lets the JPEG crop keep the crop and deskew engines' state around a page that
// runs the strip-wise engine (crop_engine_keep.h), by the engines' own state copy.
#include <new>

#include "imagelib/cropdeskew/engine_state_copy.h"
#include "imagelib/jpegcrop/crop_engine_keep.h"

namespace {

void* TakeCopy()
{
    auto* copy = new (std::nothrow) CdcStateCopy;
    if (copy && !copy->Take()) {
        delete copy;
        copy = nullptr;
    }
    return copy;
}

void PutCopyBack(void* copy)
{
    static_cast<CdcStateCopy*>(copy)->PutBack();
    delete static_cast<CdcStateCopy*>(copy);
}

void DropCopy(void* copy) { delete static_cast<CdcStateCopy*>(copy); }

[[maybe_unused]] const bool gKeeperSet = (jpgKZSetCropEngineKeeper({TakeCopy, PutCopyBack, DropCopy}), true);

}  // namespace
