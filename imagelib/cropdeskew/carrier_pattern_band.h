// Recognition of the solid dark band of carrier-sheet types 3 and 4 on the engine's
// sample images of the selected record set. Outputs may be absent. Result 1 (also when
// nothing was recognised or the types are not enabled), -9 when memory runs out.
#pragma once

#include <cstdint>

int cdcsCSRecognition_T3T4(int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet, int32_t* IsCSInvert,
                           int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX, int32_t* CSRightY,
                           double* CSPtnHeight);
