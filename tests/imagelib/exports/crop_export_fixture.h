// The crop exports' tests: a fixture that starts and ends with an open library and a
// reset engine, and the turned sheet they crop.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/imagelib/exports/turned_sheet_record.h"

class CropExportTest : public LibraryStateTest {
protected:
    void SetUp() override
    {
        LibraryStateTest::SetUp();
        SetInitializeStatus(1);
        cdcResetCDC();
    }
    void TearDown() override
    {
        cdcFailWorkAllocation(0);
        InstallOrientationHooks(nullptr, nullptr);
        cdcResetCDC();
        LibraryStateTest::TearDown();
    }
};

// An export that takes a page and may hand out a block: the crop exports' shape.
using PageExport = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// What a crop call answered, its output copied out.
struct CropAnswer {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> output;
    bool operator==(const CropAnswer& o) const
    {
        return msg == o.msg && status == o.status && width == o.width && height == o.height && output == o.output;
    }
};

inline std::ostream& operator<<(std::ostream& os, const CropAnswer& a)
{
    return os << a.msg << " / " << a.status << ", " << a.width << " x " << a.height << ", " << a.output.size()
              << " output bytes";
}
