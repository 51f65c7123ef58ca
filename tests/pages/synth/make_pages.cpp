// make_pages: writes a page set with its truth.
//   make_pages --out DIR [--seed N] [--per-family N] [--small] [--family NAME]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

int main(int argc, char** argv)
{
    using namespace pelvox::synth;
    std::string out, only;
    uint64_t seed = 1;
    int perFamily = 40;
    bool small = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--out" && next) out = argv[++i];
        else if (a == "--seed" && next) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--per-family" && next) perFamily = std::atoi(argv[++i]);
        else if (a == "--family" && next) only = argv[++i];
        else if (a == "--small") small = true;
        else {
            std::fprintf(stderr, "usage: make_pages --out DIR [--seed N] [--per-family N] [--small] [--family NAME]\n");
            return 2;
        }
    }
    Family wanted{};
    if (out.empty() || (!only.empty() && !ParseFamily(only, &wanted))) {
        std::fprintf(stderr, "make_pages: need --out and a known --family\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(out);
        for (const PageRequest& r : PageSet(seed, perFamily, small)) {
            if (!only.empty() && r.family != wanted) continue;
            WritePage(MakePage(r), out);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_pages: %s\n", e.what());
        return 1;
    }
    return 0;
}
