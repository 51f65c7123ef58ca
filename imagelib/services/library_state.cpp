// Lifecycle count and orientation hooks shared by the library's exports and engines.
#include "imagelib/services/library_state.h"
#include "imagelib/services/stream_life.h"

namespace {

// Keeps a single record for the process, which State() builds at its first call and the other
// functions read or write. Setters store what they are given without checking it, so a caller
// works out the new count itself.
struct LibraryState {
    int32_t KZInitializeCount = 0;
    DetectAngleFunc detectAngle = nullptr;
    DetectAngleCompanionFunc companion = nullptr;
    // Starts at 1 and only goes up, so a kept copy that differs comes from an earlier life.
    uint64_t life = 1;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

}  // namespace

int32_t GetInitializeStatus() { return State().KZInitializeCount; }

void SetInitializeStatus(int32_t count) { State().KZInitializeCount = count; }

void InstallOrientationHooks(DetectAngleFunc detectAngle, DetectAngleCompanionFunc companion)
{
    State().detectAngle = detectAngle;
    State().companion = companion;
}

DetectAngleFunc GetDetectAngleHook() { return State().detectAngle; }

DetectAngleCompanionFunc GetDetectAngleCompanionHook() { return State().companion; }

uint64_t LibraryLife() { return State().life; }

void BeginLibraryLife() { ++State().life; }
