// IdentifyProductSetting: product settings back to their defaults and the carrier-sheet
// type from the (empty) product-value store.
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/product_settings.h"

extern "C" int64_t IdentifyProductSetting(const char* id, void* dataFile, int64_t* pStatus)
{
    // The data file is the caller's bytes, of no stated length and not text: only its address is logged.
    MDBG(kLogExport, "", "", "[%s:%d] %s In: ID=0x%s, DataFile=%p\n", VELTRO_HERE, id ? id : "(null)", dataFile);
    GetProductSetting(dataFile, id, 0, nullptr);
    if (pStatus) *pStatus = 0;
    uint32_t sheetType = 0;
    ReadProductValue(id, "M2SSHEETTYPE", &sheetType, 0, sizeof(sheetType));
    m2sSetCarrierSheetType(1, sheetType);
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Success\n", VELTRO_HERE);
    return 0;
}
