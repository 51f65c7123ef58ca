// The walk that finds the rows a device's JPEG data hold, which the driver runs once on
// every page it frames itself: A4 at 300 dpi from the emulator's on-board encoder, gray
// and colour.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "driver/pipeline/jpeg/jpeg_data_rows.h"
#include "tests/emulator/device_jpeg.h"

namespace {

std::vector<uint8_t> A4Page(int components)
{
    const uint32_t width = 2480, height = 3508;
    std::vector<uint8_t> raster(size_t(width) * height * components);
    for (size_t i = 0; i < raster.size(); ++i) raster[i] = static_cast<uint8_t>((i * 31) ^ (i / 4096));
    pelvox::emulator::JpegRequest r;
    r.raster = raster.data();
    r.width = width;
    r.height = height;
    r.components = components;
    return pelvox::emulator::EncodeDeviceJpeg(r);
}

void BM_FindJpegDataRows(benchmark::State& state)
{
    const std::vector<uint8_t> stream = A4Page(static_cast<int>(state.range(0)));
    JpegDataRows rows;
    for (auto _ : state) {
        FindJpegDataRows(stream.data(), stream.size(), &rows);
        benchmark::DoNotOptimize(rows.rows);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_FindJpegDataRows)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
