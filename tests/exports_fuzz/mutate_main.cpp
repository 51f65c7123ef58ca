// A fuzz driver for any compiler: replays the corpus, then runs mutated corpus entries
// (bit flips, byte changes, cuts, inserts, copies and splices) for a bounded time. The
// salt comes from the command line, so a failure repeats with the same salt; the input
// that failed is written to the output folder as crash-saltN (timeout-saltN for one that
// runs past its time) before the process dies. Salt 0 (or none given) draws a new one,
// so that each run tries other inputs; the salt is printed before the first input.
//
// Usage: exports_fuzz_mutate [--salt N] --seconds S [--runs N] [--out DIR] [--timeout S] CORPUS...
// where each CORPUS is a file or a folder of files.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Present under the sanitizers: called when they end the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

using Input = std::vector<uint8_t>;
constexpr size_t kMaxLen = 1u << 16;  // the target ignores longer inputs

// The input being run and where it goes if the run dies; read by the signal handlers.
const uint8_t* runningData = nullptr;
size_t runningSize = 0;
char crashPath[4096];
char timeoutPath[4096];

void WriteRunning(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < runningSize) {
        const ssize_t n = ::write(fd, runningData + done, runningSize - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    const char note[] = "\nthe failing input was written to ";
    (void)!::write(2, note, sizeof note - 1);
    (void)!::write(2, path, std::strlen(path));
    (void)!::write(2, "\n", 1);
}

void OnDeath()
{
    if (runningData) WriteRunning(crashPath);
}

void OnSignal(int sig)
{
    if (runningData) WriteRunning(sig == SIGALRM ? timeoutPath : crashPath);
    ::signal(sig, SIG_DFL);
    ::raise(sig == SIGALRM ? SIGKILL : sig);
}

void InstallHandlers()
{
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(OnDeath);
    // The sanitizers handle faults themselves and call OnDeath; without them the
    // signals come here.
    std::vector<int> signals{SIGABRT, SIGALRM};
    if (!__sanitizer_set_death_callback) signals.insert(signals.end(), {SIGSEGV, SIGBUS, SIGFPE, SIGILL});
    for (int sig : signals) {
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigaction(sig, &sa, nullptr);
    }
}

unsigned timeoutSeconds = 60;

void RunOne(const Input& in)
{
    runningData = in.data();
    runningSize = in.size();
    alarm(timeoutSeconds);
    LLVMFuzzerTestOneInput(in.data(), in.size());
    alarm(0);
    runningData = nullptr;
}

Input ReadFile(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return Input((std::istreambuf_iterator<char>(f)), {});
}

std::vector<Input> LoadCorpus(const std::vector<std::string>& places)
{
    std::vector<std::filesystem::path> files;
    for (const std::string& place : places) {
        if (std::filesystem::is_directory(place)) {
            for (const auto& entry : std::filesystem::directory_iterator(place))
                if (entry.is_regular_file()) files.push_back(entry.path());
        } else {
            files.emplace_back(place);
        }
    }
    std::sort(files.begin(), files.end());  // the same order for the same salt
    std::vector<Input> corpus;
    for (const auto& f : files) {
        Input in = ReadFile(f);
        if (!in.empty()) corpus.push_back(std::move(in));
    }
    return corpus;
}

class Mutator {
public:
    Mutator(uint64_t salt, const std::vector<Input>& corpus) : rng_(salt), corpus_(corpus) {}

    Input Next()
    {
        Input in = corpus_[Below(corpus_.size())];
        const size_t steps = 1 + Below(8);
        for (size_t i = 0; i < steps; ++i) Mutate(in);
        if (in.size() > kMaxLen) in.resize(kMaxLen);
        return in;
    }

private:
    size_t Below(size_t n) { return n ? size_t(rng_() % n) : 0; }

    // Most mutations land in the first bytes, which choose the export and the record.
    size_t Position(const Input& in)
    {
        const size_t head = std::min<size_t>(in.size(), 64);
        return Below(2) ? Below(head) : Below(in.size());
    }

    void Mutate(Input& in)
    {
        static const uint8_t kEdges[] = {0, 1, 2, 3, 7, 8, 15, 16, 31, 32, 63, 64, 0x7F, 0x80, 0xFE, 0xFF};
        if (in.empty()) in.push_back(uint8_t(rng_()));
        switch (Below(8)) {
        case 0: in[Position(in)] ^= uint8_t(1u << Below(8)); break;
        case 1: in[Position(in)] = uint8_t(rng_()); break;
        case 2: in[Position(in)] = kEdges[Below(sizeof kEdges)]; break;
        case 3: in.resize(1 + Below(in.size())); break;  // cut
        case 4: {                                         // insert random bytes
            const size_t at = Position(in), n = 1 + Below(16);
            Input bytes(n);
            for (uint8_t& b : bytes) b = uint8_t(rng_());
            in.insert(in.begin() + long(at), bytes.begin(), bytes.end());
            break;
        }
        case 5: {  // erase a run
            const size_t at = Position(in), n = std::min(in.size() - at, 1 + Below(16));
            if (in.size() > n) in.erase(in.begin() + long(at), in.begin() + long(at + n));
            break;
        }
        case 6: {  // copy a run over another place of the same input
            const size_t from = Below(in.size()), to = Below(in.size());
            const size_t n = std::min({in.size() - from, in.size() - to, 1 + Below(32)});
            std::memmove(in.data() + to, in.data() + from, n);
            break;
        }
        default: {  // splice: this input's head with another entry's tail
            const Input& other = corpus_[Below(corpus_.size())];
            const size_t keep = Below(in.size() + 1), from = Below(other.size());
            in.resize(keep);
            in.insert(in.end(), other.begin() + long(from), other.end());
            break;
        }
        }
    }

    std::mt19937_64 rng_;
    const std::vector<Input>& corpus_;
};

[[noreturn]] void Usage()
{
    std::fprintf(stderr,
                 "usage: exports_fuzz_mutate [--salt N] --seconds S [--runs N] [--out DIR] [--timeout S] CORPUS...\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv)
{
    uint64_t salt = 0;
    double seconds = -1;
    uint64_t maxRuns = UINT64_MAX;
    std::string out = ".";
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool valued = a == "--salt" || a == "--seconds" || a == "--runs" || a == "--out" || a == "--timeout";
        if (valued && i + 1 >= argc) Usage();
        if (a == "--salt") salt = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--seconds") seconds = std::strtod(argv[++i], nullptr);
        else if (a == "--runs") maxRuns = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--out") out = argv[++i];
        else if (a == "--timeout") timeoutSeconds = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else places.push_back(a);
    }
    if (seconds < 0 || places.empty()) Usage();
    const std::vector<Input> corpus = LoadCorpus(places);
    if (corpus.empty()) {
        std::fprintf(stderr, "no corpus entry found\n");
        return 2;
    }
    if (salt == 0) {
        std::random_device device;
        const uint64_t high = device();  // one draw at a time: both in one expression is unsequenced
        salt = ((high << 32) ^ device()) % 1000000000000ull + 1;
    }
    std::printf("salt %llu (--salt %llu runs these inputs again)\n", (unsigned long long)salt,
                (unsigned long long)salt);
    std::fflush(stdout);
    std::filesystem::create_directories(out);
    std::snprintf(crashPath, sizeof crashPath, "%s/crash-salt%llu", out.c_str(), (unsigned long long)salt);
    std::snprintf(timeoutPath, sizeof timeoutPath, "%s/timeout-salt%llu", out.c_str(), (unsigned long long)salt);
    InstallHandlers();

    const auto start = std::chrono::steady_clock::now();
    for (const Input& in : corpus) RunOne(in);
    Mutator mutator(salt, corpus);
    uint64_t runs = 0;
    while (runs < maxRuns &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        RunOne(mutator.Next());
        ++runs;
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("salt %llu: %zu corpus entries and %llu mutated inputs in %.0f s, no failure\n",
                (unsigned long long)salt, corpus.size(), (unsigned long long)runs, took);
    return 0;
}
