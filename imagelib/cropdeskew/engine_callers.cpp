// The states of the engines' callers: the one in place and those set aside.
#include "imagelib/cropdeskew/engine_callers.h"

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/engine_state_copy.h"

namespace {

constexpr int kNobody = -1;

struct SetAside {
    bool held = false;
    CdcJobState state;
};

SetAside gSetAside[int(CdcCaller::kCount)];
int gInPlace = kNobody;

}  // namespace

void cdcRunFor(CdcCaller caller)
{
    const int k = int(caller);
    if (gInPlace == k) return;
    // The live records move aside with the buffers they name: nothing is copied or freed.
    const int before = gInPlace;
    gInPlace = k;
    // The live state is the reset state, nobody's yet.
    if (before == kNobody) return;
    gSetAside[before] = {true, CdcJobState::Live()};
    if (gSetAside[k].held) {
        gSetAside[k].state.Install();
        gSetAside[k] = {};
        return;
    }
    CdcJobState fresh;
    fresh.random = cdcRandomState();
    fresh.Install();
    cdcResetCDC();
    m2sReset();
}

CdcCaller cdcCallerInPlace() { return gInPlace == kNobody ? CdcCaller::kStripCrop : CdcCaller(gInPlace); }

void cdcDropSetAsideStates()
{
    for (SetAside& s : gSetAside) {
        if (s.held) s.state.FreeBuffers();
        s.held = false;
    }
    gInPlace = kNobody;
}
