// Helpers of the codec tests: synthetic pages, files in a temporary folder, and the
// libjpeg-turbo command-line tools (cjpeg, djpeg, jpegtran) and jpeginfo as outside
// references, each run from where the configure found it.
#pragma once

#include "imagelib/services/allocator.h"
#include "test_programs.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace jpegtest {

using Bytes = std::vector<uint8_t>;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 gray, 3 RGB
    Bytes pixels;      // tight rows
};

// A page-like picture: gradients, hard edges and some noise, so that every coefficient
// position and most code lengths occur.
inline Image makePicture(int width, int height, int channels, uint32_t salt = 1)
{
    Image img{width, height, channels, Bytes(size_t(width) * height * channels)};
    uint32_t s = salt;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            int noise = int(s >> 27) - 16;
            bool text = ((x / 5 + y / 7) % 9 == 0) && ((y / 12) % 3 != 0);
            for (int c = 0; c < channels; ++c) {
                int v = (x * (3 + c) + y * (2 + 2 * c)) % 256;
                if (text) v = 20 + 10 * c;
                v += noise;
                img.pixels[(size_t(y) * width + x) * channels + c] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        }
    return img;
}

inline std::string tempDir()
{
    static std::string dir = [] {
        char tmpl[] = "/tmp/jpegtest.XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}

inline void writeFile(const std::string& path, const Bytes& data)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline Bytes readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Runs a shell command; returns its exit status, stderr text in *errors when given.
inline int run(const std::string& command, std::string* errors = nullptr)
{
    std::string errPath = tempDir() + "/stderr.txt";
    int rc = std::system((command + " 2>" + errPath).c_str());
    if (errors) {
        Bytes e = readFile(errPath);
        errors->assign(e.begin(), e.end());
    }
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

inline void writePnm(const std::string& path, const Image& img)
{
    std::ostringstream head;
    head << (img.channels == 1 ? "P5" : "P6") << "\n" << img.width << " " << img.height << "\n255\n";
    std::string h = head.str();
    Bytes data(h.begin(), h.end());
    data.insert(data.end(), img.pixels.begin(), img.pixels.end());
    writeFile(path, data);
}

inline Image readPnm(const std::string& path)
{
    Bytes data = readFile(path);
    Image img;
    std::string text(data.begin(), data.begin() + std::min<size_t>(data.size(), 64));
    std::istringstream in(text);
    std::string magic;
    int maxval = 0;
    in >> magic >> img.width >> img.height >> maxval;
    img.channels = magic == "P5" ? 1 : 3;
    size_t offset = size_t(in.tellg()) + 1;
    img.pixels.assign(data.begin() + long(offset), data.end());
    return img;
}

// Compresses an image with cjpeg and the given options.
inline Bytes cjpeg(const Image& img, const std::string& options)
{
    std::string in = tempDir() + "/in.pnm", out = tempDir() + "/out.jpg";
    writePnm(in, img);
    if (run(std::string(PELVOX_PROGRAM_CJPEG) + " " + options + " -outfile " + out + " " + in) != 0) return {};
    return readFile(out);
}

// Decodes with djpeg (box up-sampling, the fast integer IDCT); *errors gets its warnings.
inline Image djpeg(const Bytes& stream, std::string* errors = nullptr, const std::string& options = "-dct fast -nosmooth")
{
    std::string in = tempDir() + "/dj.jpg", out = tempDir() + "/dj.pnm";
    writeFile(in, stream);
    if (run(std::string(PELVOX_PROGRAM_DJPEG) + " " + options + " -outfile " + out + " " + in, errors) != 0) return {};
    return readPnm(out);
}

// Whether jpeginfo's check of the stream in `path` passes: its line ends in OK, where a
// damaged stream's ends in a warning or an error.
inline bool jpeginfoSaysOk(const std::string& path)
{
    const std::string report = tempDir() + "/jpeginfo.txt";
    if (run(std::string(PELVOX_PROGRAM_JPEGINFO) + " -c " + path + " > " + report) != 0) return false;
    const Bytes bytes = readFile(report);
    std::string text(bytes.begin(), bytes.end());
    text.erase(text.find_last_not_of(" \n") + 1);
    return text.size() >= 3 && text.compare(text.size() - 3, 3, " OK") == 0;
}

// Largest absolute difference of two images of the same size.
inline int maxDifference(const uint8_t* a, const uint8_t* b, size_t n)
{
    int worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Offset of the first marker `m` (the FF) in a stream; its size for none.
inline size_t findMarker(const Bytes& s, uint8_t m)
{
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == m) return i;
    return s.size();
}

// The stream with its frame header claiming width x height.
inline Bytes withClaim(Bytes s, uint32_t width, uint32_t height)
{
    const size_t f = findMarker(s, 0xC0);
    s[f + 5] = uint8_t(height >> 8), s[f + 6] = uint8_t(height);
    s[f + 7] = uint8_t(width >> 8), s[f + 8] = uint8_t(width);
    return s;
}

// Where the scan data lies: from behind the start-of-scan segment to the end marker.
struct ScanLayout {
    size_t frame, scan, data, end;
};

inline ScanLayout layoutOf(const Bytes& s)
{
    ScanLayout l{findMarker(s, 0xC0), findMarker(s, 0xDA), 0, s.size()};
    l.data = l.scan + 2 + ((size_t(s[l.scan + 2]) << 8) | s[l.scan + 3]);
    for (size_t i = l.data; i + 1 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == 0xD9) return l.end = i, l;
    return l;
}

// Bytes of coded data the scan holds: its bytes but the restart markers and the zero
// behind each FF of the data.
inline uint64_t codedBytes(const Bytes& s)
{
    const ScanLayout l = layoutOf(s);
    uint64_t n = 0;
    for (size_t i = l.data; i < l.end; ++i) {
        if (s[i] == 0xFF && i + 1 < l.end && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7) {
            ++i;
            continue;
        }
        ++n;
        if (s[i] == 0xFF && i + 1 < l.end && s[i + 1] == 0x00) ++i;
    }
    return n;
}

// The stream with segments of `marker` holding `bytes` bytes in all before its start of
// scan.
inline Bytes withSegments(Bytes s, uint8_t marker, uint64_t bytes)
{
    Bytes segments;
    while (bytes > 0) {
        const uint64_t n = std::min<uint64_t>(bytes, 65533);
        segments.insert(segments.end(), {0xFF, marker, uint8_t((n + 2) >> 8), uint8_t(n + 2)});
        segments.insert(segments.end(), size_t(n), uint8_t(0x5A));
        bytes -= n;
    }
    s.insert(s.begin() + long(findMarker(s, 0xDA)), segments.begin(), segments.end());
    return s;
}

// The stream followed by `bytes` bytes of `fill`.
inline Bytes withTail(Bytes s, uint64_t bytes, uint8_t fill)
{
    s.insert(s.end(), size_t(bytes), fill);
    return s;
}

struct LibraryFree {
    void operator()(void* p) const { FreeMemory(p); }
};
using LibraryBuffer = std::unique_ptr<uint8_t, LibraryFree>;

}  // namespace jpegtest
