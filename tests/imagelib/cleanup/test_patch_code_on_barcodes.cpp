// Barcodes drawn by zint (which the configure requires) near a page's top edge,
// upright and turned a quarter so that their bars run like a patch code's: the reader
// must find no patch code on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagelib/cleanup/patch_code.h"
#include "test_programs.h"

namespace {

// The symbol's modules, one string of 0/1 per row, from zint's hexadecimal dump.
std::vector<std::string> ZintModules(const std::string& symbology, const std::string& data)
{
    std::vector<std::string> rows;
    const std::string cmd = std::string(PELVOX_PROGRAM_ZINT) + " -b " + symbology + " -d '" + data + "' --dump 2>/dev/null";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return rows;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string bits;
        for (const char* c = line; *c; ++c) {
            const int v = *c >= '0' && *c <= '9' ? *c - '0' : *c >= 'A' && *c <= 'F' ? *c - 'A' + 10 : -1;
            for (int b = 3; v >= 0 && b >= 0; --b) bits += (v >> b) & 1 ? '1' : '0';
        }
        if (!bits.empty()) rows.push_back(bits);
    }
    pclose(pipe);
    return rows;
}

TEST(PatchCodeOnBarcodes, ZintSymbolsReadAsNoPatchCode)
{
    struct Case {
        const char *symbology, *data;
    } cases[] = {{"20", "Patch 7 sheet"}, {"8", "PELVOX-39"}, {"3", "12345678"}, {"58", "separator page"}};
    const long width = 1700, height = 1100, dpi = 200, module = 3, left = 160, top = 130;
    for (const Case& c : cases) {
        const std::vector<std::string> rows = ZintModules(c.symbology, c.data);
        ASSERT_FALSE(rows.empty()) << c.symbology;
        // A one-row symbol is a linear code: stretched to 0.6 in tall.
        const long tall = rows.size() == 1 ? long(0.6 * dpi) : long(rows.size()) * module;
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(std::string(c.symbology) + (turned ? " turned" : " upright"));
            std::vector<uint8_t> page(size_t(width * height), 235);
            for (long v = 0; v < tall; ++v) {
                const std::string& row = rows[rows.size() == 1 ? 0 : size_t(v / module)];
                for (long u = 0; u < long(row.size()) * module; ++u) {
                    if (row[size_t(u / module)] != '1') continue;
                    const long x = turned ? left + v : left + u, y = turned ? top + u : top + v;
                    if (x < width && y < height) page[size_t(y * width + x)] = 20;
                }
            }
            long status = 1;
            EXPECT_EQ(pcrPatchCodeReader(page.data(), 8, 0, width, height, width, dpi, dpi, &status), 0);
            EXPECT_EQ(status, kPatchCodeNone);
        }
    }
}

}  // namespace
