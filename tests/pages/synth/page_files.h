// A page set on disk: NAME.pgm or NAME.ppm (the scan), NAME.MASK.pbm (each mask, 1 = set)
// and NAME.truth (one "key values..." line each). Tools' answers use the truth format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/pages/synth/generated_page.h"

namespace pelvox::synth {

// Throws std::runtime_error when a file cannot be written.
void WritePage(const GeneratedPage& page, const std::string& folder);
void WriteMask(const std::string& path, int width, int height, const std::vector<uint8_t>& mask);

// Keys to values of a truth or answer file; empty when it cannot be read.
using KeyValues = std::map<std::string, std::string>;
KeyValues ReadKeyValues(const std::string& path);
std::vector<double> Numbers(const std::string& values);

}  // namespace pelvox::synth
