// Engine resets and cache releases of the lifecycle. Engines join these lists in the
// order below as they are built into the library.
#include "imagelib/interface/exports/engine_resets.h"

#include "imagelib/cleanup/patch_code.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpeg/jpeg_lifecycle.h"
#include "imagelib/orientation/template_db.h"
#include "imagelib/threshold/orvel.h"
#include "imagelib/toolkit/tracked_memory.h"

void ResetEngineStates()
{
    // Order: background busy mark, crop and deskew records, carrier-sheet and merge
    // state, crop and deskew busy flag, codec encoder and decoder stop, patch-code run
    // flag, JPEG crop jobs, codec jobs, continuous-form state of both sides.
    bgpRelease();
    cdcResetCDC();
    m2sReset();
    cdcRelease();
    jpgEncoderStop();
    jpgDecoderStop();
    pcrRelease();
    jpgKZReset(nullptr, 1);
    jpgReset(nullptr, 1);
    cfpReset(0, nullptr);
    cfpReset(1, nullptr);
}

void ReleaseEngineCaches()
{
    // Order: orientation template database, toolkit memory pools, MultiStream results,
    // then the threshold engine's working images, kept between pages.
    CPRTemplateDb(1);
    FreeAllPools();
    OrvelResetEngine();
}
