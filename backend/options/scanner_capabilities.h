// What the open scanner offers, read from the ability record of the bound interface
// (newAbility with the QV API, ability_ex with the older one).
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

struct ScannerFunctions {
    bool ultrasonic;
    bool powerSaving;
    bool powerOff;
    bool vertOverscan;
    bool horzOverscan;
    bool longPage;  // older interface only; the QV API implies it by the sources
};

ScannerFunctions ReadScannerFunctions(const Qorvane_Scanner& s, bool qvApi);

// Builds the source list in its fixed order (Automatic, Flatbed, ADF Duplex, ADF Front,
// ADF Back, Transparence), setting s->bSupportLongPageScan for the sources that imply
// it and g_bSupportDuplex for the duplex source.
SANE_Status BuildSourceList(Qorvane_Device* dev, Qorvane_Scanner* s, bool qvApi);

// An overscan range in SANE fixed-point millimetres: from -truncate to attach, both in
// pixels at opticalRes, quantum 0.01 mm, each end converted as UnitsToFixedMm does (cut
// to what a SANE_Fixed holds). A zero resolution gives an empty range.
SANE_Range OverscanRange(uint16_t attach, uint16_t truncate, uint16_t opticalRes);
