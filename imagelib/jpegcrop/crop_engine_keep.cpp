// This file holds the registered way to copy the crop and deskew engines' state and the
// copy one JPEG crop call keeps.
#include "imagelib/jpegcrop/crop_engine_keep.h"

namespace {

CropEngineKeeper gKeeper{};

}  // namespace

void jpgKZSetCropEngineKeeper(const CropEngineKeeper& keeper) { gKeeper = keeper; }

void jpgKZStartCropEngineJob()
{
    if (gKeeper.startJob) gKeeper.startJob();
}

CropEngineCall::CropEngineCall()
{
    if (gKeeper.open) gKeeper.open();
}

CropEngineCall::~CropEngineCall()
{
    if (gKeeper.close) gKeeper.close();
}

KeptCropEngines::~KeptCropEngines()
{
    if (copy_) gKeeper.drop(copy_);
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
