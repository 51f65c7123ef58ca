// A block the library handed out, given back in *pDes: the exports that make their output
// in a new block take it and release it, the ones whose Group 4 output releases it take it
// when it holds the rows, and any block the library did not hand out is refused and left
// as it was.
#include <cstring>
#include <vector>

#include "imagelib/services/block_registry.h"
#include "imagelib/services/result_codes.h"
#include "veltro/cleanup_exports.h"
#include "veltro/colour_exports.h"
#include "veltro/page_analysis_exports.h"
#include "veltro/threshold_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);
constexpr uint32_t kW = 160, kH = 96;

NIDATA ColourPage()
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = kW;
    ni.InImage.Line = kH;
    ni.InImage.BytesPerLine = kW * 3;
    ni.InImage.XRes = ni.InImage.YRes = 100;
    ni.OutImage.OutMode = kModeBW;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = kW / 8;
    ni.OutImage.BW.ColorFilter = 1;
    ni.OutImage.BW.DropThreshold = 20;
    ni.OutImage.ACThreshold = 99;
    return ni;
}

// Paper with black marks and, where asked, red rules to drop.
Bytes Marks(bool redRules)
{
    Bytes p(size_t(kW) * kH * 3);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            uint8_t* px = &p[(size_t(y) * kW + x) * 3];
            px[0] = px[1] = px[2] = uint8_t(236 + (x * 7 + y * 3) % 5);
            if (redRules && y % 32 < 3) px[0] = 220, px[1] = 40, px[2] = 40;
            if (y % 32 > 12 && y % 32 < 22 && x % 24 < 5) px[0] = px[1] = px[2] = 20;
        }
    return p;
}

uint32_t GroupFourSize(const NIDATA& ni)
{
    return uint32_t(ni.OutImage.BW.G4SizeHighByte) << 16 | uint32_t(ni.OutImage.BW.G4SizeMedianByte) << 8 |
           ni.OutImage.BW.G4SizeLowByte;
}

class LibraryOutputBlocks : public LibraryStateTest {};

// The exports whose Group 4 output releases *pDes. A caller's own block would be released
// by the encoder ("free(): invalid pointer"): it is refused untouched. A block of the
// library is taken, grown first when the 1-bit rows do not fit (the export's own earlier
// code is such a block).
TEST_F(LibraryOutputBlocks, GroupFourOutputsReleaseOnlyBlocksOfTheLibrary)
{
    const Bytes plain = Marks(false), ruled = Marks(true);
    const struct Case {
        const char* name;
        Export call;
        const Bytes& page;
        uint8_t advDrop;
    } cases[] = {
        {"lThreshold", lThreshold, plain, 0},
        {"AdvColorDrop", AdvColorDrop, ruled, 1},
        {"AdvColorDrop2 plain", AdvColorDrop2, ruled, 1},
        {"AdvColorDrop2 automatic", AdvColorDrop2, ruled, 0x41},
        {"AutoColorDetection", AutoColorDetection, plain, 0},
    };
    const uint64_t rows = uint64_t(kW / 8) * kH;
    for (const Case& c : cases)
        for (uint8_t form : {1, 2}) {
            const std::string what = std::string(c.name) + ", compression " + std::to_string(form);
            NIDATA base = ColourPage();
            base.OutImage.BW.Compression = form;
            base.OutImage.BW.AdvDrop = c.advDrop;
            Bytes own(size_t(rows) * 3, 0x5A);
            {
                NIDATA ni = base;
                void* out = own.data();
                int64_t status = 0;
                EXPECT_EQ(c.call(c.page.data(), &out, &ni, nullptr, &status), SS_ILLEGALINPUTBUFFER) << what;
                EXPECT_EQ(status, ERR_ILLEGALINPUTBUFFER) << what;
                EXPECT_EQ(out, static_cast<void*>(own.data())) << what;
                EXPECT_EQ(own, Bytes(own.size(), 0x5A)) << what;
            }

            // The colour detection copies a colour page at the page's stride: the first
            // block holds that much; the code it hands back is then given in again, and a
            // block of the library too small for the rows.
            std::vector<uint8_t> first;
            void* out = AllocateMemory(nullptr, size_t(kW) * 3 * kH, 0);
            for (int round = 0; round < 3; ++round) {
                if (round == 2) {
                    FreeMemory(out);
                    out = AllocateMemory(nullptr, rows / 2, 0);
                }
                void* given = out;
                NIDATA ni = base;
                int64_t status = 0;
                ASSERT_EQ(c.call(c.page.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << what << ", round " << round;
                EXPECT_NE(out, given) << what << ": the 1-bit block goes back to the library";
                const uint32_t size = GroupFourSize(ni);
                ASSERT_GT(size, 0u) << what;
                if (form == 1) {
                    EXPECT_EQ(static_cast<const uint8_t*>(out)[0], 'I') << what;
                }
                const std::vector<uint8_t> code(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
                if (round == 0) first = code;
                EXPECT_EQ(code, first) << what << ", round " << round;
            }
            FreeMemory(out);
        }
}

long HalfTurn(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
              long)
{
    *angle = 23040;
    return 0;
}
long NoCompanion() { return 0; }

NIDATA DottedPage(uint8_t mode, uint8_t bits)
{
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = 75;
    ni.InImage.Line = 40;
    ni.InImage.BytesPerLine = uint32_t(MinBytesPerLine(75, bits));
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.Noise = {1, 2, 1};
    return ni;
}

Bytes Dots(const NIDATA& ni, uint32_t state)
{
    Bytes page(size_t(ni.InImage.BytesPerLine) * ni.InImage.Line);
    for (uint8_t& b : page) {
        state = state * 1103515245u + 12345u;
        b = uint8_t((state >> 16) | 0xE7);  // white, a few dots
    }
    return page;
}

// The dot removal and the turn take a block of the library in *pDes (their own earlier
// output, or one too small for the page) and answer in a new block, as for NULL; the
// block given is released.
TEST_F(LibraryOutputBlocks, DotRemovalAndTurnTakeTheirOwnEarlierOutput)
{
    InstallOrientationHooks(HalfTurn, NoCompanion);
    const struct Case {
        const char* name;
        Export call;
        uint8_t mode, bits;
    } cases[] = {{"DoDespeckle", DoDespeckle, kModeBW, 1},
                 {"AutoOrientation", AutoOrientation, kModeGray, 8},
                 {"AutoOrientation 1-bit", AutoOrientation, kModeBW, 1}};
    for (const Case& c : cases) {
        NIDATA ni = DottedPage(c.mode, c.bits);
        const size_t bytes = size_t(ni.InImage.BytesPerLine) * ni.InImage.Line;
        const Bytes first = Dots(ni, 7), second = Dots(ni, 99);
        void* fresh = nullptr;
        int64_t status = 0;
        ASSERT_EQ(c.call(second.data(), &fresh, &ni, nullptr, &status), SS_SUCCESS) << c.name;
        const int64_t freshStatus = status;
        const Bytes expected(static_cast<uint8_t*>(fresh), static_cast<uint8_t*>(fresh) + bytes);
        FreeMemory(fresh);

        void* earlier = nullptr;
        ASSERT_EQ(c.call(first.data(), &earlier, &ni, nullptr, &status), SS_SUCCESS) << c.name;
        for (void* given : {earlier, AllocateMemory(nullptr, 1, 0)}) {
            void* out = given;
            ASSERT_EQ(c.call(second.data(), &out, &ni, nullptr, &status), SS_SUCCESS) << c.name;
            EXPECT_NE(out, given) << c.name;
            EXPECT_FALSE(FindLibraryBlock(given, nullptr)) << c.name << ": the block given is still held";
            EXPECT_EQ(status, freshStatus) << c.name;
            EXPECT_EQ(Bytes(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + bytes), expected) << c.name;
            FreeMemory(out);
        }
    }
    InstallOrientationHooks(nullptr, nullptr);
}

// A failing dot removal leaves the block of the library in *pDes as it was: a page too
// large for the allocator fails before the result's block is made.
TEST_F(LibraryOutputBlocks, FailedDotRemovalKeepsTheBlock)
{
    NIDATA huge = DottedPage(kModeBW, 1);
    huge.InImage.Pixel = 500000, huge.InImage.Line = 70000, huge.InImage.BytesPerLine = 62500;
    const Bytes page(64, 0xFF);
    void* block = AllocateMemory(nullptr, 16, 0);
    std::memset(block, 0x5A, 16);
    void* out = block;
    int64_t status = 0;
    EXPECT_EQ(DoDespeckle(page.data(), &out, &huge, nullptr, &status), SS_LOWMEMORY);
    EXPECT_EQ(out, block);
    EXPECT_EQ(Bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + 16), Bytes(16, 0x5A));
    FreeMemory(block);
}

}  // namespace
