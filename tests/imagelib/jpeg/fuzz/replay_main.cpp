// Runs the fuzz target over the files named on the command line, with any compiler;
// CTest replays the starting corpus this way.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream f(argv[i], std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), {});
        LLVMFuzzerTestOneInput(data.data(), data.size());
        std::printf("replayed %s (%zu bytes)\n", argv[i], data.size());
    }
    return 0;
}
