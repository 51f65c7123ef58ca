// An open scanner built in memory, without libraries: the device record's lists and
// the option table of a duplex feeder scanner with a flatbed, and QV calls answered by
// recorders that the test can steer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/backend_records.h"

struct QvRecorder {
    std::vector<std::string> calls;  // "QVWriteNVMData 6 15", "QVReleasePaper 2", ...
    BYTE feederStatus = 1;           // what QVSensorStatus reports
    long sensorResult = 0;

    std::string Calls() const;
};

extern QvRecorder g_qv;

class TestScanner {
public:
    // Abilities: BaseRes 600, flatbed 5100 x 7016, feeder 5100 x 8400 pixels, minimum
    // 150 dpi, pixel bounds lineart 32, gray 4, colour 8; ultrasonic sensor, power
    // saving and off, eject options; long-page table (150, 20000), (300, 40000),
    // (600, 80000). NVM: power saving 15, power off 240 minutes, serial "PVX-0042".
    TestScanner();
    ~TestScanner();
    TestScanner(const TestScanner&) = delete;
    TestScanner& operator=(const TestScanner&) = delete;

    Qorvane_Scanner* s;
    Qorvane_Device* dev;
    SANE_Handle h;  // the front end's handle of s

    // sane_control_option with SANE_ACTION_SET_VALUE; *info receives the flags.
    int SetWord(int option, SANE_Word value, SANE_Int* info = nullptr);
    int SetString(int option, const char* value, SANE_Int* info = nullptr);
};
