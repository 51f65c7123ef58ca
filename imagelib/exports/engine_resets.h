// The engines' process-wide state at opening and closing of the library.
#pragma once

// Brings every engine back to its start: run by the first InitializeLib and by every
// TerminateLib that leaves the library closed.
void ResetEngineStates();

// Frees the engines' largest caches: run by every TerminateLib, before any reset.
void ReleaseEngineCaches();
