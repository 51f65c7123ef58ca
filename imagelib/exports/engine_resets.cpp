// Engine resets and cache releases of the lifecycle. Engines join these lists in the
// order below as they are built into the library.
#include "imagelib/exports/engine_resets.h"

#include <cstddef>

#include "imagelib/cleanup/patch_code.h"
#include "imagelib/colour/bgp_module.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/cropdeskew/engine_callers.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/exports/multi_stream_list.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/stream_life.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpeg/jpeg_lifecycle.h"
#include "imagelib/orientation/template_db.h"
#include "imagelib/threshold/orvel.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

struct EngineStep {
    const char* name;
    void (*run)();
};

// Each step is named in the log before it runs, so the order can be read back.
template <size_t N>
void RunSteps(const char* list, const EngineStep (&steps)[N])
{
    for (const EngineStep& step : steps) {
        MDBG(kLogStep, "", "", "[%s:%d] %s step %s\n", VeltroSourceName(__FILE__), __LINE__, list, step.name);
        step.run();
    }
}

}  // namespace

void ResetEngineStates()
{
    // Order: background busy mark, crop and deskew records (those set aside for their
    // callers too), carrier-sheet and merge state, crop and deskew busy flag, codec
    // encoder and decoder stop, patch-code run flag, JPEG crop jobs, codec jobs,
    // continuous-form state of both sides, and all that waits for GetMultipleImage
    // (every closing releases only MultiStream's outputs).
    static const EngineStep steps[] = {
        {"bgpRelease", [] { bgpRelease(); }},
        {"cdcResetCDC", [] { cdcDropSetAsideStates(), cdcResetCDC(); }},
        {"m2sReset", [] { m2sReset(); }},
        {"cdcRelease", [] { cdcRelease(); }},
        {"jpgEncoderStop", [] { jpgEncoderStop(); }},
        {"jpgDecoderStop", [] { jpgDecoderStop(); }},
        {"pcrRelease", [] { pcrRelease(); }},
        {"jpgKZReset", [] { jpgKZReset(nullptr, 1); }},
        {"jpgReset", [] { jpgReset(nullptr, 1); }},
        {"cfpReset(0)", [] { cfpReset(0, nullptr); }},
        {"cfpReset(1)", [] { cfpReset(1, nullptr); }},
        {"DropMultipleImageOutputs", [] { DropMultipleImageOutputs(); }},
    };
    BeginLibraryLife();
    RunSteps("ResetEngineStates", steps);
}

void ReleaseEngineCaches()
{
    // Order: orientation template database, toolkit memory pools, MultiStream results,
    // then the threshold engine's working images, kept between pages.
    static const EngineStep steps[] = {
        {"CPRTemplateDb", [] { CPRTemplateDb(1); }},
        {"FreeAllPools", [] { FreeAllPools(); }},
        {"FreeMultiStreamList", [] { FreeMultiStreamList(); }},
        {"OrvelResetEngine", [] { OrvelResetEngine(); }},
    };
    RunSteps("ReleaseEngineCaches", steps);
}
