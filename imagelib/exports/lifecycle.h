// The version text and log lines behind the lifecycle exports
// (veltro/lifecycle_exports.h).
#pragma once

#include "veltro/lifecycle_exports.h"

// The version text "1, 1, 253, 0".
const char* VeltroVersionText();

// Logs "***** Location of Veltro" and "***** Veltro version" at level 1.
void LogLocationLine();
void LogVersionLine();
