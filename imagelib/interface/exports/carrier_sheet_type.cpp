// The stored carrier-sheet type. It belongs to the carrier-sheet engine and moves into
// it with that engine.
#include "imagelib/interface/exports/carrier_sheet_type.h"
#include "imagelib/interface/services/logger.h"

namespace {
int gCarrierSheetType = 0;
}

int m2sSetCarrierSheetType(int doSet, unsigned type)
{
    if (doSet > 0) {
        gCarrierSheetType = type >= 32 ? 0 : int(type);
        MDBG(kLogStep, "", "", "[%s:%d] %s : CarrierSheetType=%d\n", VELTRO_HERE, gCarrierSheetType);
    }
    return gCarrierSheetType;
}
