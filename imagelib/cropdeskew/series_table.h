// The scanner series table: (vendor id, product id) pairs mapped to a model series, and
// the role of the few products the model rules single out. A pair not in the table is
// series 0. The table is data; tests install their own rows.
#pragma once

#include <cstddef>
#include <cstdint>

enum class CdcProductRole : uint8_t {
    None,
    Series6GroupA,         // backing chrominance on; no top corners for carrier sheets
    Series6GroupB,         // backing luminance on
    Series7NoCornerTop,    // never searches top corners
    Series10WideSides,     // wider side search against a light backing
    HorizontalWithoutLP,   // series 1 and 2 products that search horizontal borders
};

struct CdcSeriesEntry {
    uint16_t vendorId;
    uint16_t productId;
    int32_t series;
    CdcProductRole role;
};

struct CdcSeriesTable {
    const CdcSeriesEntry* rows;
    size_t count;
};

// The table in force: the built-in one unless a test installed another.
CdcSeriesTable cdcSeriesTable();
// Installs rows (kept by pointer); null restores the built-in table.
void cdcSetSeriesTable(const CdcSeriesEntry* rows, size_t count);

// The entry of a pair, or null.
const CdcSeriesEntry* cdcFindProduct(uint16_t vendorId, uint16_t productId);
