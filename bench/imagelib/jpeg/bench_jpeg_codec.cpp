// Encode and decode an A4 page at 300 dpi (2480 x 3508), colour and gray, with the
// library's codec and with libjpeg-turbo side by side, on the same pixels and streams.
// libjpeg-turbo runs with the fast integer DCT and, when decoding, box up-sampling: the
// same work the library's codec does.
#include "imagelib/services/allocator.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <jpeglib.h>
#include <vector>

namespace {

constexpr int kWidth = 2480, kHeight = 3508;
constexpr int64_t kQualityByte = 0x0A;  // quality 72, 2x1 luminance sampling

using Bytes = std::vector<uint8_t>;

// A scanned-page-like raster: paper with slight noise, text-like strokes, a photo block.
const Bytes& page(int channels)
{
    // Indexed by the channel count itself, so channels must stay below 4; an empty entry means
    // that raster has not been built yet.
    static Bytes pages[4];
    Bytes& p = pages[channels];
    if (!p.empty()) return p;
    p.resize(size_t(kWidth) * kHeight * channels);
    uint32_t s = 12345;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Advanced once per pixel rather than per channel, so the gray and the colour page
            // carry the same noise.
            s = s * 1664525u + 1013904223u;
            int v = 235 + int(s >> 29);
            bool text = y > 300 && y < 2400 && (y % 60) < 36 && ((x * 7 + y * 3) % 23) < 5 && x > 200 && x < 2280;
            bool photo = y > 2500 && y < 3300 && x > 300 && x < 2100;
            for (int c = 0; c < channels; ++c) {
                int value = v;
                if (text) value = 30 + 10 * c;
                // The remainder keeps the ramp within a byte. At x 700, y 2600, channel 0 it is
                // 100 + 520 plus the noise, so 108 plus the noise after wrapping. The photo rows
                // begin below the last text row, so the two never overlap.
                if (photo) value = (x * (c + 1) / 7 + y / 5 + int(s >> 28)) % 256;
                p[(size_t(y) * kWidth + x) * channels + c] = uint8_t(value);
            }
        }
    return p;
}

// The encoder hands back a buffer of its own, which is copied into a vector and then released with
// the library's FreeMemory. The copy falls inside the timed loop, as it does in turboEncode, so
// both encoders bear the same extra cost.
Bytes ownEncode(int channels)
{
    uint8_t* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    jpgEncoder(page(channels).data(), &stream, 0, kQualityByte, 8 * channels, channels == 3 ? 1 : 0, kWidth,
               kHeight, int64_t(kWidth) * channels, 300, 300, &size, &status);
    Bytes out(stream, stream + size);
    FreeMemory(stream);
    return out;
}

// sampled: colour with 2x1 luminance sampling (as ours), else 4:4:4.
Bytes turboEncode(int channels, bool sampled = true)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The error manager has to be in place before the compressor is created, since creation can
    // already report errors. The standard one ends the process on a fatal error, so no return
    // codes are checked below.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0, libjpeg allocates the buffer itself and enlarges it
    // as the stream grows.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kWidth;
    c.image_height = kHeight;
    c.input_components = channels;
    c.in_color_space = channels == 3 ? JCS_RGB : JCS_GRAYSCALE;
    // Picks its defaults from in_color_space, so that must be set first; quality, DCT method and
    // sampling come after, or they would be overwritten.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 72, TRUE);
    c.dct_method = JDCT_IFAST;
    if (channels == 3 && sampled) {
        c.comp_info[0].h_samp_factor = 2;
        c.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    const Bytes& p = page(channels);
    while (c.next_scanline < c.image_height) {
        // next_scanline is moved on by each write, so it serves as both loop counter and row
        // index. The cast only satisfies the row type; the compressor does not change the pixels.
        JSAMPROW row = const_cast<JSAMPROW>(p.data() + size_t(c.next_scanline) * kWidth * channels);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Flushes the last bytes and stores the final pointer and length in out and size, so neither
    // may be read before this.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes result(out, out + size);
    // Destroying the compressor leaves the memory destination's buffer to the caller; it came from
    // malloc, hence free and not FreeMemory.
    free(out);
    return result;
}

// Sizes the raster from the stream's own header. A raster passed in again keeps its storage, so
// only the first decode of a page allocates it.
void turboDecode(const Bytes& stream, Bytes& raster)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, stream.data(), stream.size());
    jpeg_read_header(&d, TRUE);
    // Reading the header resets the decoding options to their defaults, so these two are set after
    // it and before decompression starts.
    d.dct_method = JDCT_IFAST;
    d.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&d);
    // The output dimensions are settled by jpeg_start_decompress; output_components is 3 for the
    // colour streams and 1 for gray.
    size_t stride = size_t(d.output_width) * d.output_components;
    raster.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = raster.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void BM_EncodeOwn(benchmark::State& state)
{
    const int channels = int(state.range(0));
    // Builds the raster before the timed loop, so the first iteration does not pay for it.
    page(channels);
    size_t bytes = 0;
    for (auto _ : state) bytes = ownEncode(channels).size();
    state.counters["stream_bytes"] = double(bytes);
    // Counts raw pixels and not stream bytes, 26,099,520 per colour page, so the throughput does
    // not depend on how well an encoder compresses.
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * channels);
}

void BM_EncodeTurbo(benchmark::State& state)
{
    const int channels = int(state.range(0));
    page(channels);
    size_t bytes = 0;
    for (auto _ : state) bytes = turboEncode(channels).size();
    state.counters["stream_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * channels);
}

// range(1): 0 decodes the library's own stream, 1 libjpeg-turbo's, 2 libjpeg-turbo's
// in 4:4:4 (the library's encoder always subsamples colour).
const Bytes& stream(int channels, int producer)
{
    static Bytes streams[4][3];
    // Encoded on first use and then kept. The decode benchmarks fetch their stream ahead of the
    // loop, so encoding is never part of their time.
    Bytes& s = streams[channels][producer];
    if (s.empty()) s = producer == 0 ? ownEncode(channels) : turboEncode(channels, producer == 1);
    return s;
}

void BM_DecodeOwn(benchmark::State& state)
{
    const Bytes& s = stream(int(state.range(0)), int(state.range(1)));
    // Sized for three channels whatever the stream, so a gray page fits as well.
    Bytes raster(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        uint8_t id = 0;
        // Set again for each pass because the decoder receives the pointer's address.
        uint8_t* out = raster.data();
        int64_t bits, w, h, bpl, xr, yr, status;
        jpgDecoder(&id, s.data(), &out, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * state.range(0));
}

// The same page decoded in strips of range(2) lines, as the driver reads it.
void BM_DecodeOwnStrips(benchmark::State& state)
{
    const Bytes& s = stream(int(state.range(0)), int(state.range(1)));
    const int64_t lines = state.range(2);
    Bytes raster(size_t(kWidth) * kHeight * 3);
    for (auto _ : state) {
        uint8_t id = 0;
        // h and bpl are read before the first call, as loop bound and row offset, so they start
        // from the page's known values; the decoder is then given their addresses. With h at 3508,
        // strips of 16 lines take 220 calls and strips of 128 take 28.
        int64_t bits, w, h = kHeight, bpl = int64_t(kWidth) * state.range(0), xr, yr, status;
        for (int64_t y = 0; y < h; y += lines) {
            uint8_t* out = raster.data() + y * bpl;
            jpgDecoder(&id, s.data(), &out, s.size(), y, lines, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
        }
        benchmark::DoNotOptimize(raster.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * state.range(0));
}

void BM_DecodeTurbo(benchmark::State& state)
{
    const Bytes& s = stream(int(state.range(0)), int(state.range(1)));
    // Lives outside the loop so that later passes reuse its storage.
    Bytes raster;
    for (auto _ : state) turboDecode(s, raster);
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * state.range(0));
}

}  // namespace

BENCHMARK(BM_EncodeOwn)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTurbo)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOwn)->Args({3, 0})->Args({3, 1})->Args({3, 2})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);
// The arguments are channels, stream producer and lines per strip; the first two pick the cached
// stream as in the whole-page decodes, so rows with the same pair can be compared directly.
BENCHMARK(BM_DecodeOwnStrips)->Args({3, 0, 16})->Args({3, 2, 16})->Args({1, 0, 16})->Args({3, 0, 128})->Args({1, 0, 128})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTurbo)->Args({3, 0})->Args({3, 1})->Args({3, 2})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
