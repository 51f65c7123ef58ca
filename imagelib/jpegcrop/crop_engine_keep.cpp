// This file holds the registered way to copy the crop and deskew engines' state and the
// copy one JPEG crop call keeps.
#include "imagelib/jpegcrop/crop_engine_keep.h"

namespace {

CropEngineKeeper gKeeper{};

}  // namespace

void jpgKZSetCropEngineKeeper(const CropEngineKeeper& keeper) { gKeeper = keeper; }

KeptCropEngines::KeptCropEngines()
{
    if (gKeeper.open) gKeeper.open();
}

KeptCropEngines::~KeptCropEngines()
{
    if (copy_) gKeeper.drop(copy_);
    if (gKeeper.close) gKeeper.close();
}

bool KeptCropEngines::Take()
{
    if (!gKeeper.take || copy_) return true;
    copy_ = gKeeper.take();
    return copy_ != nullptr;
}

void KeptCropEngines::PutBack()
{
    if (!copy_) return;
    gKeeper.putBack(copy_);
    copy_ = nullptr;
}
