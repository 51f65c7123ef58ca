// The trace of a list of line-image stages with every field of each stage's parameter
// record, written when job start and the background capture build their chains.
#pragma once

#include <string>
#include <vector>

#include "driver/pipeline/stages/image_process.h"
#include "qv/qv_types.h"

// One line per stage ("ImageProcess Stage %d : %s", "?" for an id without a name)
// followed by one line per field of its record (" -> Pixel : %d").
std::vector<std::string> StageListLines(unsigned count, const CImageProcess_InitializeParameter* pList);

// Writes those lines at the given trace level.
void DumpImageProcessVariables(unsigned level, unsigned count, const CImageProcess_InitializeParameter* pList);
