#include "imagelib/threshold/engine_state.h"

#include "imagelib/threshold/orvel.h"

namespace orvel {

EngineState& engineState()
{
    static EngineState state;
    return state;
}

}  // namespace orvel

void OrvelResetEngine()
{
    orvel::engineState() = orvel::EngineState{};
}
