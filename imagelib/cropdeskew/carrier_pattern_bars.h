// Recognition of the bar patterns of carrier-sheet types 5, 1 and 2 on the engine's
// sample images of the selected record set. Outputs may be absent. Result 1 (also when
// nothing was recognised or the type is not enabled), -9 when memory runs out.
#pragma once

#include <cstdint>

int cdcsCSRecognition_T5(int nIsSecondPass, int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet,
                         int32_t* IsCSInvert, int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX,
                         int32_t* CSRightY, double* CSPtnHeight);
int cdcsCSRecognition_T1T2(int nIsSecondPass, int nIsRearSide, int nIsDuplex, int CSType, int32_t* IsCarrierSheet,
                           int32_t* IsCSInvert, int32_t* CSLeftX, int32_t* CSLeftY, int32_t* CSRightX,
                           int32_t* CSRightY, double* CSPtnHeight);

// The recognition module's flag: set to 1, cleared to 0; each returns the flag's new
// value. No engine calls them and nothing reads the flag.
int cdcsSetModuleFlag();
int cdcsClearModuleFlag();
