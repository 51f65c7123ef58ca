// The square-root table of the chrominance magnitude.
#include "imagelib/cropdeskew/ycc_tables.h"

namespace {

// Builds integer roots in one rising pass and hands out a pointer that stays valid until exit.
struct SqrtTable {
    uint8_t v[kCdcSqrtTableSize];
    SqrtTable()
    {
        uint32_t root = 0;
        for (uint32_t k = 0; k < kCdcSqrtTableSize; ++k) {
            while ((root + 1) * (root + 1) <= k) ++root;
            // Only the last index, 33489 or 183 squared, needs the cap.
            v[k] = uint8_t(root > 182 ? 182 : root);
        }
    }
};

}  // namespace

const uint8_t* cdcSqrtTable()
{
    static const SqrtTable table;
    return table.v;
}
