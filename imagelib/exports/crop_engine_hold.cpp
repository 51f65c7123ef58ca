// Busy flag and failure reset around the crop exports' engine calls.
#include "imagelib/exports/crop_engine_hold.h"

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/logger.h"

CropEngineHold::CropEngineHold(ExportFrame& frame) : frame_(frame)
{
    cdcRun();
}

CropEngineHold::~CropEngineHold()
{
    if (held_) cdcRelease();
}

int64_t CropEngineHold::Finish(bool* calledFlag, int line)
{
    if (!frame_.Failed() && allocations_.Failed()) {
        MDBG(kLogExport, "", "", "[%s:%d] %s A block of the engine failed.\n", VELTRO_HERE);
        frame_.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    }
    if (frame_.Failed()) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset.\n", VELTRO_HERE);
        cdcResetCDC();
        m2sReset();
    }
    if (calledFlag) *calledFlag = true;
    if (held_) cdcRelease();
    held_ = false;
    return frame_.Finish(line);
}
