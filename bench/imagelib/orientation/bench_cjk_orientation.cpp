// AOChineseProc on a 300-dpi page of CJK characters in four quarter turns, beside
// tesseract's orientation detection (--psm 0) on the same pages. Counters: the votes of
// the four slots and the decided slot; tesseract's "Orientation in degrees". Run on one
// core: taskset -c N bench_cjk_orientation.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cjk_page.h"

namespace {

using cjkbench::CjkPage;

const CjkPage& Page(int quarters)
{
    // All four turns are built on the first call, whichever one is asked for, and kept for both
    // benchmarks.
    static CjkPage pages[4] = {cjkbench::UprightPage(), cjkbench::UprightPage().Turned(1),
                               cjkbench::UprightPage().Turned(2), cjkbench::UprightPage().Turned(3)};
    return pages[quarters];
}

void StrokeVotes(benchmark::State& state)
{
    // A copy, so the run works on its own page and the shared one stays as built.
    CjkPage page = Page(int(state.range(0)));
    if (page.width == 0) {
        state.SkipWithError("convert or a CJK font is missing");
        return;
    }
    const AOCharRegionList list = page.List();
    int32_t votes[360] = {};
    for (auto _ : state) {
        // Cleared in every iteration so that the counters show the votes of one run, not a sum
        // that grows with the iteration count.
        std::fill(votes, votes + 360, 0);
        benchmark::DoNotOptimize(
            AOChineseProc(page.gray.data(), 0, 0, list, page.width, 0.0, page.height, page.width, 2, votes));
    }
    // Only a larger vote replaces the best, so on a tie the smaller angle stays; with no vote
    // above 0 the slot is -1.
    int decided = -1, best = 0;
    for (int slot : {0, 90, 180, 270}) {
        state.counters["votes" + std::to_string(slot)] = votes[slot];
        if (votes[slot] > best) {
            best = votes[slot];
            decided = slot;
        }
    }
    state.counters["decided"] = decided;
    state.counters["regions"] = list.count;
}
BENCHMARK(StrokeVotes)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void TesseractPsm0(benchmark::State& state)
{
    const CjkPage& page = Page(int(state.range(0)));
    if (page.width == 0 || std::system("command -v tesseract > /dev/null 2>&1") != 0) {
        state.SkipWithError("tesseract, convert or a CJK font is missing");
        return;
    }
    const std::string path = "/tmp/bench_cjk_page.pgm";
    page.WritePgm(path);
    std::string out;
    // The time includes starting tesseract and reading the page file, but not writing it.
    for (auto _ : state) {
        out.clear();
        // pclose runs at the end of each iteration and waits for the process to end. If popen
        // fails, out stays empty and the counter becomes -1.
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("tesseract " + path + " - --psm 0 2>/dev/null").c_str(), "r"),
                                                 pclose);
        char line[256];
        while (pipe && std::fgets(line, sizeof line, pipe.get())) out += line;
    }
    const size_t at = out.find("Orientation in degrees:");
    // 23 is the length of the searched text; atoi skips the blank after it, so "Orientation in
    // degrees: 90" gives 90.
    state.counters["orientation"] = at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 23);
    std::remove(path.c_str());
}
BENCHMARK(TesseractPsm0)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
