// Every field of NIDATA, declared once for the tables that set fields one at a time.
// The declarations tile the record: a field added to nidata.h and missing here leaves a
// hole that RecordFields' test finds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "veltro/nidata.h"

struct RecordField {
    enum Kind : uint8_t {
        kNumber,      // an integer the caller sets
        kResolution,  // XRes or YRes: every value from 1 to 65535 is a resolution a caller may ask
        kWidth,       // Pixel: also the widths whose 1-bit rows reach past a 16-bit length
        kStride,      // BytesPerLine: also the strides around a 16-bit length
        kText,        // bytes, such as the model's name
        kPointer,     // the caller's table: left NULL, as no value can be checked
    };
    const char* name;
    size_t offset, size;
    bool isSigned;
    Kind kind;
    // An engine sizes a block or a walk by it: the page's geometry and what the output's
    // is stated from.
    bool sizes = false;

    // The field's value (sign-extended) and the low `size` bytes of v written into it.
    int64_t Get(const NIDATA& ni) const;
    void Set(NIDATA& ni, int64_t v) const;
};

const RecordField* RecordFields(size_t* count);
