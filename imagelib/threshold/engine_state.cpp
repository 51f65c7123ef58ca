/*
 * Keeps one working block between runs: a request of the same size gets it back with its old
 * contents, another size frees it first, and a reset frees it before clearing the state that holds
 * its pointer.
 */
#include "imagelib/threshold/engine_state.h"

#include "imagelib/threshold/orvel.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace orvel {

EngineState& engineState()
{
    static EngineState state;
    return state;
}

uint8_t* acquireWorkArea(uint64_t size)
{
    EngineState& st = engineState();
    if (st.workArea && st.workAreaSize == size)
        return st.workArea;
    FreeMemory(st.workArea);
    st.workArea = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0));
    KeepAcrossCalls(st.workArea);  // kept between pages
    st.workAreaSize = st.workArea ? size : 0;
    return st.workArea;
}

}  // namespace orvel

void OrvelResetEngine()
{
    FreeMemory(orvel::engineState().workArea);
    orvel::engineState() = orvel::EngineState{};
}
