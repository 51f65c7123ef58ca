// The square-root table of the chrominance magnitude.
#include "imagelib/cropdeskew/ycc_tables.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

bool CdcChromaMagnitude::build()
{
    table_ = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, kTableSize));
    if (!table_) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", kTableSize);
        return false;
    }
    uint32_t root = 0;
    for (uint32_t k = 0; k < kTableSize; ++k) {
        while ((root + 1) * (root + 1) <= k) ++root;
        table_[k] = uint8_t(root > 182 ? 182 : root);
    }
    return true;
}

CdcChromaMagnitude::~CdcChromaMagnitude() { cdcFree(table_, "pSqrtTb"); }
