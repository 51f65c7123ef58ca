// Allocate/free pairs through the library allocator (system setting, statistics off)
// beside plain malloc/free, at a few sizes, on one and two threads. Real time, so that
// waiting on the block record's lock counts.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "imagelib/services/allocator.h"

namespace {

void LibraryPairs(benchmark::State& state)
{
    const uint64_t size = uint64_t(state.range(0));
    for (auto _ : state) {
        void* p = AllocateMemory(nullptr, size, 0);
        benchmark::DoNotOptimize(p);
        FreeMemory(p);
    }
}

void MallocPairs(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(16)->Arg(4096)->Arg(1 << 20)->Threads(1)->Threads(2)->UseRealTime();
}

}  // namespace

BENCHMARK(LibraryPairs)->Apply(Sizes);
BENCHMARK(MallocPairs)->Apply(Sizes);

BENCHMARK_MAIN();
