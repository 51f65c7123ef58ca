// Busy flag and failure reset around the crop exports' engine calls.
#include "imagelib/exports/crop_engine_hold.h"

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/logger.h"

namespace {

// Holds of this thread still open: a whole-page export holds the engine across the
// strip-wise calls it makes, which hold it again.
thread_local int tHolds = 0;
// Takes of the busy flag on this thread still open: the holds and the JPEG crop calls,
// which hold the engine from their first touch of the crop's shared state to their end.
thread_local int tFlagTakes = 0;
// JPEG crop calls open on this thread.
thread_local int tJpegCropCalls = 0;

void TakeFlag()
{
    if (tFlagTakes++ == 0) cdcRun();
}

void LetGoFlag()
{
    if (--tFlagTakes == 0) cdcRelease();
}

}  // namespace

void OpenJpegCropCall()
{
    TakeFlag();
    ++tJpegCropCalls;
}

void CloseJpegCropCall()
{
    --tJpegCropCalls;
    LetGoFlag();
}

JpegCropEngineState::JpegCropEngineState()
{
    TakeFlag();
    cdcRunFor(CropEngineCaller(CdcCaller::kStripCrop));
}

JpegCropEngineState::~JpegCropEngineState() { LetGoFlag(); }

CdcCaller CropEngineCaller(CdcCaller exportCaller)
{
    if (tJpegCropCalls == 0) return exportCaller;
    if (exportCaller == CdcCaller::kStripCrop) return CdcCaller::kJpegStripCrop;
    if (exportCaller == CdcCaller::kPageCrop) return CdcCaller::kJpegPageCrop;
    return exportCaller;
}

CropEngineHold::CropEngineHold(ExportFrame& frame, CdcCaller caller, OnFailure onFailure)
    : frame_(frame), onFailure_(onFailure)
{
    // A call nested in a whole-page export fails as that export's own steps do: the
    // engines are reset.
    if (tHolds++ == 0) {
        TakeFlag();
        cdcRunFor(CropEngineCaller(caller));
    } else {
        onFailure_ = OnFailure::kReset;
    }
    if (onFailure_ == OnFailure::kKeepStream) copy_.Take();
}

// A call that throws out of the engine fails too: its stream is put back.
CropEngineHold::~CropEngineHold()
{
    copy_.PutBack();
    Release();
}

void CropEngineHold::Release()
{
    if (!held_) return;
    held_ = false;
    if (--tHolds == 0) LetGoFlag();
}

void CropEngineHold::FailOnLostBlock()
{
    if (!frame_.Failed() && allocations_.Failed()) {
        MDBG(kLogExport, "", "", "[%s:%d] %s A block of the engine failed.\n", VELTRO_HERE);
        frame_.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    }
}

int64_t CropEngineHold::Finish(int line)
{
    FailOnLostBlock();
    if (frame_.Failed() && onFailure_ == OnFailure::kKeepStream) {
        MDBG(kLogExport, "", "", "[%s:%d] %s The state before the call is kept.\n", VELTRO_HERE);
        copy_.PutBack();
    } else if (frame_.Failed()) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset.\n", VELTRO_HERE);
        cdcResetCDC();
        m2sReset();
    } else {
        copy_.Keep();
    }
    Release();
    return frame_.Finish(line);
}
