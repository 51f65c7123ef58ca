// The page families, one for each page engine, and the sets made of them. A page is a
// pure function of (family, salt, index): the set is byte-identical on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/pages/synth/generated_page.h"

namespace pelvox::synth {

enum class Family { kDeskew, kBinarise, kBlank, kPunchHoles, kOrientation, kMultiDocument, kRuledForms, kColourDropout, kSpots, kFanFold, kBook, kPatchCode, kCarrierSheet };

struct PageRequest {
    Family family = Family::kDeskew;
    uint64_t salt = 1;
    int index = 0;
    bool small = false;   // CI's size: 150 dpi, small sheets, DejaVu only
};

const char* FamilyName(Family f);
// False for an unknown name.
bool ParseFamily(const std::string& name, Family* out);

GeneratedPage MakePage(const PageRequest& request);

// The skews the deskew family cycles through before it draws random ones.
const std::vector<double>& ListedSkews();

// `perFamily` pages of each family; small = CI's subset.
std::vector<PageRequest> PageSet(uint64_t salt, int perFamily, bool small);

}  // namespace pelvox::synth
