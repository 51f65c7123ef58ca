// What every peer program shares: the pages of a set with the task each is for, a clock,
// and answer files in the scorer's format.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pages/synth/page_files.h"

namespace pelvox::peers {

struct PageFile {
    std::string name, family, image;   // image: the .pgm or .ppm
    int dpi = 0;                        // what the scanner was set to, not part of an answer
};

// The pages of a set, in name order; the family says which task a user would run.
inline std::vector<PageFile> ListPages(const std::string& folder)
{
    std::vector<PageFile> pages;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        if (e.path().extension() != ".truth") continue;
        PageFile p;
        p.name = e.path().stem().string();
        synth::KeyValues truth = synth::ReadKeyValues(e.path().string());
        p.family = truth["family"];
        p.dpi = std::atoi(truth["dpi"].c_str());
        const std::string base = folder + "/" + p.name;
        p.image = std::filesystem::exists(base + ".ppm") ? base + ".ppm" : base + ".pgm";
        pages.push_back(p);
    }
    std::sort(pages.begin(), pages.end(), [](const PageFile& a, const PageFile& b) { return a.name < b.name; });
    return pages;
}

class Stopwatch {
public:
    double Milliseconds() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

inline void WriteAnswer(const std::string& folder, const std::string& name, const std::string& lines, double ms)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name + ".answer") << lines << "time_ms " << ms << "\n";
}

}  // namespace pelvox::peers
