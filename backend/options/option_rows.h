// The option table's rows, one per option in the order of Qorvane_Option: its texts,
// type, capabilities, constraint, initial value, how its value is read and what setting
// it does. InitSANEOptions builds the descriptors from the rows and
// sane_control_option reads and sets values through them.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

// What the initial values come from: the NVM block and the abilities read at open.
struct OptionStart {
    char serialNumber[24];  // at most 23 characters, terminated
    uint16_t powerSavingTime;
    uint16_t powerOffTime;
    uint32_t capabilities;  // ScannerCapability1 of the QV API; 0 with the older interface
};

OptionStart ReadOptionStart(const Qorvane_Scanner& s);

// The value size of a string option whose size fits the longest entry of its list.
constexpr SANE_Int kFitsList = -1;

struct OptionRow {
    const char* name;
    const char* title;
    const char* desc;
    SANE_Value_Type type;
    SANE_Unit unit;
    SANE_Int size;  // bytes of the value, or kFitsList
    SANE_Int cap;   // at open; SANE_CAP_INACTIVE is added where `active` says no
    // Whether the scanner offers the option at open; nullptr: always.
    bool (*active)(const Qorvane_Scanner* s, const OptionStart& start);
    // Points the descriptor at its constraint, filling the device record's range first;
    // nullptr: no constraint.
    void (*constrain)(Qorvane_Scanner* s, const OptionStart& start, SANE_Option_Descriptor& d);
    // Stores the initial value and the scanner state that goes with it; nullptr: zero.
    SANE_Status (*initial)(Qorvane_Scanner* s, int option, const OptionStart& start);
    SANE_Status (*get)(const Qorvane_Scanner* s, int option, void* value);
    // Stores a value already fitted to the constraint, does what the option does beyond
    // that and adds the reload flags; nullptr for options no front end can set.
    SANE_Status (*set)(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload);
};

const OptionRow& OptionRowOf(int option);
