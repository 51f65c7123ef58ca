/*
 * Writes a page as a netpbm image, one bitmap per mask and a truth text, and reads key and value
 * lines back. WritePage derives each path from the folder and page name, and all output goes
 * through WriteFile, which throws on failure.
 */
#include "tests/pages/synth/page_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pelvox::synth {
namespace {

void WriteFile(const std::string& path, const std::string& header, const uint8_t* data, size_t size)
{
    std::ofstream f(path, std::ios::binary);
    f << header;
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // A failed open leaves the stream in its error state through the writes, so this one test
    // covers both.
    if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteMask(const std::string& path, int w, int h, const std::vector<uint8_t>& mask)
{
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes.
    const size_t bpl = (size_t(w) + 7) / 8;
    std::vector<uint8_t> bits(bpl * h, 0);
    // The leftmost pixel is the highest bit, so x = 10 sets 0x20 in the row's second byte.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[size_t(y) * w + x]) bits[y * bpl + x / 8] |= uint8_t(0x80u >> (x % 8));
    WriteFile(path, "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n", bits.data(), bits.size());
}

void WritePage(const GeneratedPage& p, const std::string& folder)
{
    const std::string base = folder + "/" + p.name;
    const std::string dims = std::to_string(p.width) + " " + std::to_string(p.height);
    WriteFile(base + (p.colour ? ".ppm" : ".pgm"), (p.colour ? "P6\n" : "P5\n") + dims + "\n255\n", p.pixels.data(),
              p.pixels.size());
    for (const auto& [name, mask] : p.masks) WriteMask(base + "." + name + ".pbm", p.width, p.height, mask);
    std::ostringstream t;
    t << "family " << p.family << "\nsize " << dims << "\n";
    for (const auto& [key, values] : p.truth) t << key << ' ' << values << '\n';
    const std::string text = t.str();
    WriteFile(base + ".truth", "", reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

KeyValues ReadKeyValues(const std::string& path)
{
    KeyValues kv;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        const size_t sp = line.find(' ');
        if (line.empty() || line[0] == '#') continue;
        // A repeated key keeps its last value, and a line without a space becomes a key with an
        // empty value.
        kv[line.substr(0, sp)] = sp == std::string::npos ? "" : line.substr(sp + 1);
    }
    return kv;
}

// Stops at the first token that is not a number: "1 2 x 3" gives 1 and 2.
std::vector<double> Numbers(const std::string& values)
{
    std::istringstream in(values);
    std::vector<double> out;
    double v;
    while (in >> v) out.push_back(v);
    return out;
}

}  // namespace pelvox::synth
