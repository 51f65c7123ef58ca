// One generated page with its truth, as written to a page set.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pelvox::synth {

// Truth is a list of "key values..." lines; masks are 0/1 per pixel at the page's size.
struct GeneratedPage {
    std::string name, family;
    int width = 0, height = 0, dpi = 0;
    bool colour = false;
    std::vector<uint8_t> pixels;
    std::vector<std::pair<std::string, std::string>> truth;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> masks;

    void Add(const std::string& key, const std::string& values) { truth.emplace_back(key, values); }
};

}  // namespace pelvox::synth
