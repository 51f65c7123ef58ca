// Runs the carrier-sheet recognisers on a drawn sheet in the carrier-sheet record set
// and collects their outputs, with the log of the run when asked for.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/cropdeskew/carrier_sheet_sample.h"

struct RecognitionOut {
    int rc = 0;
    int32_t isCS = -1, invert = -1, leftX = -1, leftY = -1, rightX = -1, rightY = -1;
    double height = -1;
};

class CarrierRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override { cdcModule().carrierSheetMode = 1; }
    void TearDown() override
    {
        cdcFailWorkAllocation(0);
        SetDebugLevel(0);
        if (!logDir.empty()) std::filesystem::remove_all(logDir);
        cdcRecordSet(1) = CDCRecordSet{};  // the sample buffers belong to the drawings
        cdcModule().carrierSheetMode = 0;
    }

    CDCInfo& info() { return cdcRecordSet(1).info; }

    template <typename Recogniser>
    RecognitionOut run(Recogniser recognise, RecognitionOut r = {})
    {
        r.rc = recognise(&r.isCS, &r.invert, &r.leftX, &r.leftY, &r.rightX, &r.rightY, &r.height);
        return r;
    }

    void captureLog()
    {
        logDir = (std::filesystem::temp_directory_path() / ("carrier-log-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(logDir);
        SetDebugPath(logDir.c_str());
        SetDebugLevel(0x80000009);
    }
    int logCount(const std::string& text) const
    {
        std::ifstream in(logDir + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        const std::string log = s.str();
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }

    // The top line's y at column x of a drawing.
    static double topAt(const SheetDrawing& d, const CarrierSheetSample& s, double x)
    {
        const double th = -d.angle * 0.01745329;
        return d.topIn * CarrierSheetSample::kDpi + (x - s.W / 2) * std::tan(th);
    }

    std::string logDir;
};
