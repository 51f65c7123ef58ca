// djpeg (libjpeg-turbo's command-line decoder, where the configure found it) as the
// outside reference: a stream is decoded to PNM in a temporary folder, and whatever djpeg
// prints is kept, so a test can demand a clean decode as well as compare pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "test_programs.h"

namespace jpegoracle {

using Bytes = std::vector<uint8_t>;

struct Decoded {
    bool ok = false;
    std::string messages;  // djpeg's warnings and errors
    int width = 0;
    int height = 0;
    int channels = 0;
    Bytes pixels;
};

inline std::string TempDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/qvjpeg.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Decoded Djpeg(const uint8_t* data, size_t size)
{
    static int serial = 0;
    const std::string base = TempDir() + "/s" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    {
        std::ofstream out(base + ".jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::string cmd =
        std::string(PELVOX_PROGRAM_DJPEG) + " -pnm -outfile " + base + ".pnm " + base + ".jpg 2>" + base + ".err";
    Decoded d;
    const int rc = std::system(cmd.c_str());
    const Bytes err = ReadFile(base + ".err");
    d.messages.assign(err.begin(), err.end());
    const Bytes pnm = ReadFile(base + ".pnm");
    std::remove((base + ".jpg").c_str());
    std::remove((base + ".err").c_str());
    std::remove((base + ".pnm").c_str());
    if (rc != 0 || pnm.size() < 3 || pnm[0] != 'P' || (pnm[1] != '5' && pnm[1] != '6')) return d;
    std::istringstream head(std::string(pnm.begin(), pnm.begin() + std::min<size_t>(pnm.size(), 64)));
    std::string magic;
    int maxval = 0;
    head >> magic >> d.width >> d.height >> maxval;
    const size_t offset = static_cast<size_t>(head.tellg()) + 1;
    d.channels = pnm[1] == '5' ? 1 : 3;
    d.pixels.assign(pnm.begin() + offset, pnm.end());
    d.ok = d.pixels.size() == static_cast<size_t>(d.width) * d.height * d.channels;
    return d;
}

inline Decoded Djpeg(const Bytes& b) { return Djpeg(b.data(), b.size()); }

}  // namespace jpegoracle
