// Rows of a scanner that lies about what sizes its data: an NVM block shorter than its
// record, overscan limits and areas past what a SANE_Fixed holds, and sizes no sheet has.
// Each row is a profile of the emulator stating the lie and what the backend must end in.
#pragma once

#include <sane/sane.h>

#include <ostream>
#include <string>
#include <vector>

struct DeviceClaimRow {
    std::string label;
    std::string profile;  // the emulator's profile: a device with one sheet and the lie
    bool opens;           // false: the open ends in `status`
    SANE_Status status;
    bool longPaper;       // the row's lie is in the long-page table: scan with long paper on
    const char* mode;     // the page's mode: Gray, Lineart and Color in turn over the rows
};

inline void PrintTo(const DeviceClaimRow& row, std::ostream* os) { *os << row.label; }

std::vector<DeviceClaimRow> DeviceClaimRows();
