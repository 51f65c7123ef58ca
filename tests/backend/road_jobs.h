// Jobs of road cases (road_cases.h) through the SANE entry points, run as a front end runs
// them, and the pages they hand out.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/backend/emulated_backend.h"
#include "tests/backend/road_cases.h"

namespace road {

struct Page {
    SANE_Parameters p{};
    std::vector<SANE_Byte> bytes;

    const SANE_Byte* Line(uint32_t y) const { return bytes.data() + size_t(y) * p.bytes_per_line; }
};

struct Job {
    bool opened = false;
    std::vector<Page> pages;  // those read whole, in order
    SANE_Status end = SANE_STATUS_GOOD;  // the open's status when it failed
};

// Where two pages part over their first `lines` lines, or "".
std::string Difference(const Page& got, const Page& want, uint32_t lines);

}  // namespace road

class RoadJobs : public EmulatedBackend {
protected:
    // Opens the profile's first scanner, sets the case's options and reads pages until a
    // start, a read or the setting of an option ends otherwise.
    road::Job Scan(const std::string& profile, const road::Case& c, const char* source);

private:
    SANE_Status Set(int option, void* value);
};
