// make_pages: writes a page set with its truth.
//   make_pages --out DIR [--salt N] [--per-family N] [--small] [--family NAME] [--jobs N]
// Pages are independent, so jobs only change how fast the same bytes come out.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

// Parses the options, builds the list of page requests and writes each page to the output folder.
// The main thread and the extra threads run the same work loop over one atomic counter, so a page
// is made by whichever thread claims it first. It returns 2 for bad options, 1 when a page failed
// and 0 when all were written.
int main(int argc, char** argv)
{
    using namespace pelvox::synth;
    std::string out, only;
    uint64_t salt = 1;
    int perFamily = 40;
    bool small = false;
    int jobs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null on the last argument, so an option that lacks its value ends in the usage text.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--out" && next) out = argv[++i];
        else if (a == "--salt" && next) salt = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--per-family" && next) perFamily = std::atoi(argv[++i]);
        else if (a == "--family" && next) only = argv[++i];
        else if (a == "--jobs" && next) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--small") small = true;
        else {
            std::fprintf(stderr, "usage: make_pages --out DIR [--salt N] [--per-family N] [--small] [--family NAME] [--jobs N]\n");
            return 2;
        }
    }
    Family wanted{};
    if (out.empty() || (!only.empty() && !ParseFamily(only, &wanted))) {
        std::fprintf(stderr, "make_pages: need --out and a known --family\n");
        return 2;
    }
    std::vector<PageRequest> requests;
    for (const PageRequest& r : PageSet(salt, perFamily, small))
        if (only.empty() || r.family == wanted) requests.push_back(r);
    std::filesystem::create_directories(out);
    std::atomic<size_t> nextPage{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        // The failed flag is tested before an index is claimed, so after an error the other
        // threads finish the page in hand and stop.
        for (size_t i; !failed && (i = nextPage++) < requests.size();) {
            // Caught here because an exception that leaves a thread's function would terminate the
            // program.
            try {
                WritePage(MakePage(requests[i]), out);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "make_pages: %s\n", e.what());
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    // Counts from 1 because the main thread works too: --jobs 4 starts three threads.
    for (int j = 1; j < jobs; ++j) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    return failed ? 1 : 0;
}
