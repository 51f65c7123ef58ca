// What a strip of DeskewCropCont with its GetDeskewCropContImage costs, on an A4 300-dpi
// gray page after a duplex page (whose sides leave their rows and samples in both
// engines): strips of 8, 32 and 128 lines, simplex and duplex (front and rear strips in
// turn), through the plain engine and through the carrier-sheet layer, the page going on
// with the earlier page's job or starting a new one (every strip of CurPages 1 starts the
// job, which takes the scanner's settings). And a new job's duplex sheet as a caller
// cropping a duplex job gives it, gray and colour, in strips of 32 and 128 lines: all the
// front's strips, then all the rear's (`duplexsides`; its rear starts afresh once). Times
// are CPU times.
//
// The same harness runs against several builds of the library in one process, loaded
// side by side, so that a change shows its cost beside the build before it:
//
//   bench_strip_crop_cost --library=base=/path/to/libVeltro.so.0.0.0_x64_pelvox
//       --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true
//
// The build's own library runs as "this". Each library is copied into a folder of its
// own beside a Veltro.ini with a model section (the settings a crop reads from it are
// those of a scanner's), since the library reads Veltro.ini from its own folder. The label
// of each run carries a digest of every answer, size and output byte of the page: equal
// labels across libraries mean equal outputs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/imagelib/cropdeskew/a4_colour_side.h"
#include "veltro/nidata.h"

namespace {

// The exports a caller of the library uses for a strip-wise crop.
struct Library {
    std::string name;
    std::filesystem::path folder;  // the copy and its Veltro.ini, removed at the end
    void* handle = nullptr;
    int64_t (*initialize)(const char*) = nullptr;
    int64_t (*terminate)() = nullptr;
    int64_t (*freeMemory)(void*) = nullptr;
    int64_t (*analyse)(const void*, void**, NIDATA*, void*, int64_t*, int64_t*) = nullptr;
    int64_t (*read)(const void*, void**, NIDATA*, const void*, int64_t*, int64_t) = nullptr;
};

constexpr const char* kModel = "0000ABCD";

// A scanner's section beside the library-wide one, as installed.
void WriteIni(const std::filesystem::path& folder)
{
    std::ofstream ini(folder / "Veltro.ini");
    ini << "[Veltro]\nDEBUGLEVEL=0\n[" << kModel << "]\nModelSeries=BenchSeries\nFillBadPixels=1\n"
        << "[BenchSeries]\nUseBackgroundChr=1\nExtraAdjCrop_Top=0\n";
}

template <class F>
bool Resolve(void* handle, const char* symbol, F* f)
{
    *f = reinterpret_cast<F>(dlsym(handle, symbol));
    return *f != nullptr;
}

std::unique_ptr<Library> Load(const std::string& name, const std::string& path)
{
    // A folder of this process's own: another run on the machine must not replace the
    // library under it.
    std::string pattern = (std::filesystem::temp_directory_path() / ("pelvox-strip-cost-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "%s: cannot make a folder: %s\n", name.c_str(), std::strerror(errno));
        return nullptr;
    }
    const std::filesystem::path folder = pattern;
    std::error_code ec;
    const std::filesystem::path copy = folder / std::filesystem::path(path).filename();
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot copy %s: %s\n", name.c_str(), path.c_str(), ec.message().c_str());
        return nullptr;
    }
    WriteIni(folder);
    auto lib = std::make_unique<Library>();
    lib->name = name;
    lib->folder = folder;
    lib->handle = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib->handle) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), dlerror());
        return nullptr;
    }
    if (!Resolve(lib->handle, "InitializeLib", &lib->initialize) || !Resolve(lib->handle, "TerminateLib", &lib->terminate) ||
        !Resolve(lib->handle, "FreeMemory", &lib->freeMemory) || !Resolve(lib->handle, "DeskewCropCont", &lib->analyse) ||
        !Resolve(lib->handle, "GetDeskewCropContImage", &lib->read)) {
        std::fprintf(stderr, "%s: an export is missing\n", name.c_str());
        return nullptr;
    }
    lib->initialize(nullptr);
    return lib;
}

const std::vector<uint8_t>& ColourPage()
{
    static const A4ColourSide colour;
    return colour.px;
}

// The gray A4 page: the colour side's first channel.
const std::vector<uint8_t>& GrayPage()
{
    static const std::vector<uint8_t> page = [] {
        const std::vector<uint8_t>& colour = ColourPage();
        std::vector<uint8_t> gray(size_t(A4ColourSide::kWidth) * A4ColourSide::kHeight);
        for (size_t i = 0; i < gray.size(); ++i) gray[i] = colour[i * 3];
        return gray;
    }();
    return page;
}

const std::vector<uint8_t>& PageOf(bool colour) { return colour ? ColourPage() : GrayPage(); }

constexpr uint8_t kCarrierLayer = 0x01, kPlainEngine = 0x11;

NIDATA SideRecord(uint8_t scanType, uint8_t autoCrop, uint16_t curPages, uint32_t lines, bool colour = false)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    const uint8_t samples = colour ? 3 : 1;
    in.ScanType = scanType;
    in.ScanMode = colour ? kModeRGB : kModeGray;
    in.BitsPerPixel = uint8_t(8 * samples);
    in.SamplePerPixel = samples;
    in.Pixel = A4ColourSide::kWidth;
    in.Line = lines;
    in.BytesPerLine = A4ColourSide::kWidth * samples;
    in.XRes = in.YRes = A4ColourSide::kRes;
    in.CurPages = curPages;
    in.BackgroundColor = 255;
    std::memcpy(ni.Model, kModel, std::strlen(kModel));
    ni.OutImage.OutMode = in.ScanMode;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Rotate = 1;
    return ni;
}

// FNV-1a over what the calls answered.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void add(const void* p, size_t n)
    {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    }
    void add(int64_t v) { add(&v, sizeof v); }
};

// One strip (or whole side) analysed, then, when the analysis reports an image, read
// with the lines below it the engine asks for, the page's next rows given while it goes
// on (none with its last strip). Returns the lines the read took, which the side's next
// strip follows.
uint32_t Strip(const Library& lib, NIDATA ni, const uint8_t* rows, uint32_t below, Digest* digest)
{
    int64_t status = 0, wanted = 0;
    const int64_t msg = lib.analyse(rows, nullptr, &ni, nullptr, &status, &wanted);
    digest->add(msg), digest->add(status), digest->add(wanted);
    if (msg != 0) return 0;
    const int64_t offered = std::min<int64_t>(wanted, below);
    const uint8_t* request = below > 0 ? rows + size_t(ni.InImage.Line) * ni.InImage.BytesPerLine : nullptr;
    void* out = nullptr;
    const int64_t read = lib.read(rows, &out, &ni, request, &status, offered);
    digest->add(read), digest->add(status), digest->add(ni.OutImage.ImageWidth), digest->add(ni.OutImage.ImageHeight);
    if (read == 0 && out)
        digest->add(out, size_t(ni.OutImage.ImageWidth) * ni.OutImage.ImageHeight * ni.InImage.SamplePerPixel);
    lib.freeMemory(out);
    return read == 0 ? uint32_t(offered) : 0;
}

struct Case {
    uint8_t autoCrop;
    bool duplex;
    uint32_t stripLines;
    bool newJob;  // the page is the first sheet of a new job, else the earlier page's job goes on
    bool sideAfterSide = false;  // duplex: the front's strips, then the rear's, else in turn
    bool colour = false;
};

// The earlier duplex page: both sides whole, as a job's first sheet.
void EarlierDuplexPage(const Library& lib, const Case& c, Digest* digest)
{
    const std::vector<uint8_t>& page = PageOf(c.colour);
    for (uint16_t side : {1, 2})
        Strip(lib, SideRecord(2, c.autoCrop, side, A4ColourSide::kHeight, c.colour), page.data(), 0, digest);
}

// The measured page in strips, a duplex sheet's front and rear strips in turn or one side
// after the other: the job's second sheet, or the first of a new job.
// Not inlined, so that a profiler can count the measured strips alone
// (valgrind --tool=callgrind --toggle-collect='*StripsOfPage*').
__attribute__((noinline)) void StripsOfPage(const Library& lib, const Case& c, Digest* digest)
{
    const uint16_t sheet = c.newJob ? 1 : 2;
    const std::vector<uint8_t>& page = PageOf(c.colour);
    const size_t stride = size_t(A4ColourSide::kWidth) * (c.colour ? 3 : 1);
    const uint32_t height = A4ColourSide::kHeight;
    const uint16_t front = c.duplex ? uint16_t(2 * sheet - 1) : sheet;
    const std::vector<uint16_t> sides =
        c.duplex ? std::vector<uint16_t>{front, uint16_t(front + 1)} : std::vector<uint16_t>{front};
    // Each side's next row: a strip follows the lines the read before it took.
    uint32_t next[2] = {0, 0};
    auto strip = [&](size_t k) {
        uint32_t& y = next[k];
        if (y >= height) return;
        const uint32_t lines = std::min(c.stripLines, height - y);
        y += lines + Strip(lib, SideRecord(c.duplex ? 2 : 1, c.autoCrop, sides[k], lines, c.colour),
                           page.data() + y * stride, height - y - lines, digest);
    };
    if (c.sideAfterSide) {
        for (size_t k = 0; k < sides.size(); ++k)
            while (next[k] < height) strip(k);
    } else {
        while (next[0] < height || (sides.size() > 1 && next[1] < height))
            for (size_t k = 0; k < sides.size(); ++k) strip(k);
    }
}

void RunCase(benchmark::State& state, const Library* lib, Case c)
{
    Digest digest;
    for (auto _ : state) {
        state.PauseTiming();
        EarlierDuplexPage(*lib, c, &digest);
        state.ResumeTiming();
        StripsOfPage(*lib, c, &digest);
    }
    char label[32];
    std::snprintf(label, sizeof label, "answers %016llx", static_cast<unsigned long long>(digest.h));
    state.SetLabel(label);
    state.counters["per_strip"] = benchmark::Counter(
        double(state.iterations()) * ((A4ColourSide::kHeight + c.stripLines - 1) / c.stripLines) * (c.duplex ? 2 : 1),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A few iterations a run: each sets up its earlier page (a second or more, not timed).
constexpr int kIterations = 2;

void Register(const Library* lib)
{
    for (bool newJob : {false, true})
        for (uint8_t autoCrop : {kPlainEngine, kCarrierLayer})
            for (bool duplex : {false, true})
                for (uint32_t lines : {8u, 32u, 128u}) {
                    const std::string name = std::string("BM_StripCropA4Gray/") + (newJob ? "newjob" : "samejob") + "/" +
                                             lib->name + "/" + (autoCrop == kPlainEngine ? "plain" : "carrier") +
                                             "/" + (duplex ? "duplex" : "simplex") + "/" + std::to_string(lines);
                    benchmark::RegisterBenchmark(name.c_str(), RunCase, lib, Case{autoCrop, duplex, lines, newJob})
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(kIterations);
                }
    for (bool colour : {false, true})
        for (uint8_t autoCrop : {kPlainEngine, kCarrierLayer})
            for (uint32_t lines : {32u, 128u}) {
                const std::string name = std::string("BM_StripCropA4") + (colour ? "Colour" : "Gray") + "/newjob/" +
                                         lib->name + "/" + (autoCrop == kPlainEngine ? "plain" : "carrier") +
                                         "/duplexsides/" + std::to_string(lines);
                benchmark::RegisterBenchmark(name.c_str(), RunCase, lib, Case{autoCrop, true, lines, true, true, colour})
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(kIterations);
            }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::unique_ptr<Library>> libraries;
    std::vector<char*> rest;
    const std::string flag = "--library=";
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.compare(0, flag.size(), flag) != 0) {
            rest.push_back(argv[i]);
            continue;
        }
        const size_t eq = a.find('=', flag.size());
        if (eq == std::string::npos) {
            std::fprintf(stderr, "--library=NAME=PATH\n");
            return 2;
        }
        libraries.push_back(Load(a.substr(flag.size(), eq - flag.size()), a.substr(eq + 1)));
        if (!libraries.back()) return 1;
    }
    libraries.push_back(Load("this", PELVOX_BENCH_VELTRO_PATH));
    if (!libraries.back()) return 1;
    // A settings file changed within the last second may be read again by every reload,
    // as its times are too coarse to tell another change: an installed one is older.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (const auto& lib : libraries) Register(lib.get());
    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& lib : libraries) {
        lib->terminate();
        std::error_code ec;
        std::filesystem::remove_all(lib->folder, ec);
    }
    return 0;
}
