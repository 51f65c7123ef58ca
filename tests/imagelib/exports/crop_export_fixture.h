// The crop exports' tests: a fixture that starts and ends with an open library and a
// reset engine, and the turned sheet they crop.
#pragma once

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
