// DoFilter, DoDespeckle, FormLinesRemoval and PunchHoleRemoval through their exports:
// refusals in order, the record fields they read and write.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "imagelib/cleanup/filter_entries.h"
#include "imagelib/services/allocator.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/cleanup/cleanup_reference.h"
#include "veltro/cleanup_exports.h"

namespace {

using Export = int64_t (*)(const void*, void**, NIDATA*, void*, int64_t*);

// Rows get the smallest distance for the width and depth; tests that need padding overwrite
// BytesPerLine afterwards.
NIDATA Page(uint8_t mode, uint8_t bits, uint32_t w, uint32_t h)
{
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = w;
    ni.InImage.Line = h;
    ni.InImage.BytesPerLine = uint32_t(MinBytesPerLine(w, bits));
    ni.InImage.XRes = ni.InImage.YRes = 300;
    return ni;
}

// One refused call: which of the four pointers are passed, the mode and depth put into the record,
// and the two codes expected. Without a status pointer the status column is not compared.
struct Refusal {
    const char* what;
    bool withRecord, withSource, withDestination, withStatus;
    uint8_t mode, bits;
    int64_t msg, status;
};

// Every case works on a fresh copy of the base record, so nothing an export writes reaches the
// next case. Mode and depth come from the case while size and row distance stay those of the base,
// and tweak runs last.
void ExpectRefusals(Export fn, const NIDATA& base, std::initializer_list<Refusal> cases, void (*tweak)(NIDATA&) = nullptr)
{
    for (const auto& c : cases) {
        NIDATA ni = base;
        ni.InImage.ScanMode = c.mode;
        ni.InImage.BitsPerPixel = c.bits;
        if (tweak) tweak(ni);
        // 64 bytes whatever size the record claims, so this helper suits only calls that are
        // refused before the pixels are read.
        std::vector<uint8_t> page(64, 0xFF);
        void* out = nullptr;
        int64_t status = 1;
        int64_t msg = fn(c.withSource ? page.data() : nullptr, c.withDestination ? &out : nullptr,
                         c.withRecord ? &ni : nullptr, nullptr, c.withStatus ? &status : nullptr);
        EXPECT_EQ(msg, c.msg) << c.what;
        if (c.withStatus) {
            EXPECT_EQ(status, c.status) << c.what;
        }
        // A refusal must not leave a block behind: the caller's null pointer has to be null still.
        EXPECT_EQ(out, nullptr) << c.what;
    }
}

TEST(CleanupExports, DoFilterRefusalsInOrder)
{
    // Several rows break two rules at once, and the code returned shows which check runs first.
    // The first lacks record and source and is answered for the record; the second lacks a source
    // and has a refused mode, and is answered for the source. The last shares its status with the
    // black and white rows but returns another message.
    ExpectRefusals(DoFilter, Page(kModeGray, 8, 4, 4),
                   {
                       {"no record", false, false, true, true, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
                       {"no source", true, false, true, true, kModeBW, 1, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"no destination", true, true, false, true, kModeGray, 8, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"black and white", true, true, true, true, kModeBW, 1, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
                       {"jpeg bit, black and white", true, true, true, true, 0x81, 1, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
                       {"16 bits", true, true, true, true, kModeGray, 16, SS_NOTSUPPORT, ERR_BADSCANMODE},
                   },
                   [](NIDATA& ni) { ni.OutImage.Filter = 2, ni.OutImage.Mask.FilterMaskSize = 3; });
}

TEST(CleanupExports, DoFilterPicksFilterAndCapsStrength)
{
    const uint32_t w = 23, h = 9;
    auto page = RandomBytes(size_t(w) * h, 77);
    NIDATA ni = Page(kModeGray, 8, w, h);

    // A filter other than 1-3 filters nothing: the page comes out as it is, in a new
    // block or in the caller's, with its size.
    int64_t status = 1;
    // 0 and 4 are the values on either side of the valid range 1 to 3.
    for (uint8_t filter : {0, 4}) {
        // Zeros rather than page bytes, so that an untouched buffer cannot pass for a copy.
        std::vector<uint8_t> own(page.size(), 0);
        for (void* given : {static_cast<void*>(nullptr), static_cast<void*>(own.data())}) {
            void* copy = given;
            ni.OutImage.Filter = filter;
            ASSERT_EQ(DoFilter(page.data(), &copy, &ni, nullptr, &status), SS_SUCCESS) << int(filter);
            EXPECT_EQ(status, ERR_NONE);
            ASSERT_NE(copy, nullptr) << int(filter);
            EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(copy), static_cast<uint8_t*>(copy) + page.size()),
                      page)
                << int(filter);
            // The cast makes a copy: the record's fields are packed, and the macro takes its
            // arguments by reference, which a packed field cannot be bound to.
            EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), w);
            EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), h);
            // Only a block the library made is given back to it; the other pass wrote into the
            // vector's own storage.
            if (!given) FreeMemory(copy);
        }
    }

    // Mask 40 reaches the unsharp mask as 15.
    void* out = nullptr;
    ni.OutImage.Filter = 3;
    ni.OutImage.Mask.UnsharpMskSensitivity = 40;
    ASSERT_EQ(DoFilter(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    ASSERT_NE(out, nullptr);
    uint8_t* direct = nullptr;
    // The expected pixels come from calling the filter directly with strength 15, so the test
    // follows changes in the filter itself and fails only when the export passes on something
    // else.
    ASSERT_EQ(fUnsharpMask(page.data(), &direct, 8, 0, w, h, w, 300, 300, 15, &status), SS_SUCCESS);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + page.size()),
              std::vector<uint8_t>(direct, direct + page.size()));
    FreeMemory(out);
    FreeMemory(direct);
}

TEST(CleanupExports, DoDespeckleRefusalsInOrder)
{
    // The second row pairs a missing source with a gray page and gets the source's code, so the
    // pointers are checked ahead of the depth.
    ExpectRefusals(DoDespeckle, Page(kModeBW, 1, 16, 4),
                   {
                       {"no record", false, true, true, true, kModeBW, 1, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
                       {"no source", true, false, true, true, kModeGray, 8, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"no destination", true, true, false, true, kModeBW, 1, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"gray page", true, true, true, true, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
                   });
}

TEST(CleanupExports, DoDespeckleWritesGeometryWhateverTheResult)
{
    NIDATA ni = Page(kModeBW, 1, 13, 3);
    ni.OutImage.Noise = {1, 1, 1};
    // 13 pixels take 2 bytes a row, so three rows make 6 bytes and byte 2 begins the middle row.
    std::vector<uint8_t> page(6, 0xFF);
    page[2] = 0xBF;  // one black pixel at (1, 1)
    void* out = nullptr;
    int64_t status = 1;
    ASSERT_EQ(DoDespeckle(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
    EXPECT_EQ(status, ERR_NONE);
    EXPECT_EQ(static_cast<uint8_t*>(out)[2], 0xFF);
    // 13 pixels use the upper five bits of a row's second byte. The input had all eight set; the
    // output has its three padding bits cleared, hence 0xF8.
    EXPECT_EQ(static_cast<uint8_t*>(out)[3], 0xF8);
    EXPECT_EQ(uint32_t(ni.OutImage.BW.BytesPerLine), 2u);
    EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), 13u);
    FreeMemory(out);

    // A page too large for the allocator: memory failure, geometry still written.
    NIDATA huge = Page(kModeBW, 1, 500000, 70000);
    void* none = nullptr;
    // A row is 500000 / 8 = 62500 bytes, and 70000 rows make 4375000000, more than 32 bits can
    // hold. The source is still the 6-byte page, so the failure has to come before any pixel is
    // read.
    EXPECT_EQ(DoDespeckle(page.data(), &none, &huge, nullptr, &status), SS_LOWMEMORY);
    EXPECT_EQ(status, ERR_LOWMEMORY);
    EXPECT_EQ(uint32_t(huge.OutImage.BW.BytesPerLine), 62500u);
    EXPECT_EQ(uint32_t(huge.OutImage.ImageHeight), 70000u);
}

TEST(CleanupExports, FormLinesRemovalChecksAndCodes)
{
    NIDATA base = Page(kModeBW, 1, 16, 4);
    base.OutImage.FormLineRemoval = {1, 100};
    ExpectRefusals(FormLinesRemoval, base,
                   {
                       {"no record", false, true, true, true, kModeBW, 1, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
                       {"no source", true, false, true, true, kModeBW, 1, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"no destination", true, true, false, true, kModeBW, 1, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"jpeg bit", true, true, true, true, 0x81, 1, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
                   });
    // Types 4 and 0 fall outside 1 to 3. The third pair has a valid type and fails on its length:
    // -1 is accepted elsewhere in these tests, -2 is not.
    for (auto [type, length] : {std::pair<uint8_t, int16_t>{4, 100}, {0, 100}, {2, -2}}) {
        base.OutImage.FormLineRemoval = {type, length};
        ExpectRefusals(FormLinesRemoval, base,
                       {{"bad line", true, true, true, true, kModeBW, 1, SS_ILLEGALDATA, ERR_ILLEGALDATA}});
    }
    // Sizes the engine cannot describe (its row distance is 16 bits, its planes 32-bit
    // sized); an empty page first, which gets the answer every export gives it.
    base.OutImage.FormLineRemoval = {1, -1};
    // 16 pixels need 2 bytes, so a distance of 1 is too short, and 65536 is one more than 16 bits
    // hold. In the fifth case 8192 bytes are 65536 bits, and 65537 such rows pass 2^32. In the
    // last the distance of 8750 would fit, but the width of 70000 does not fit 16 bits.
    for (auto [pixel, line, stride, msg] : {std::tuple<uint32_t, uint32_t, uint32_t, int64_t>{0, 4, 2, SS_BITSUNSUPPORTED},
                                           {16, 0, 2, SS_BITSUNSUPPORTED}, {16, 4, 1, SS_ILLEGALDATA},
                                           {16, 4, 65536, SS_ILLEGALDATA}, {65535, 65537, 8192, SS_ILLEGALDATA},
                                           {70000, 4, 8750, SS_ILLEGALDATA}}) {
        NIDATA ni = base;
        ni.InImage.Pixel = pixel, ni.InImage.Line = line, ni.InImage.BytesPerLine = stride;
        ExpectRefusals(FormLinesRemoval, ni, {{"size", true, true, true, true, kModeBW, 1, msg, ERR_ILLEGALDATA}});
    }
}

TEST(CleanupExports, FormLinesRemovalErasesTheRequestedLines)
{
    // A horizontal and a vertical rule apart, 2 px thick and 100 mm long at 300 dpi.
    const uint32_t w = 1300, h = 1300, bpl = 164;
    // 1300 pixels fill 163 bytes, so the distance of 164 leaves one byte of padding in each row.
    // The page starts white, as a set bit is paper.
    std::vector<uint8_t> page(size_t(bpl) * h, 0xFF);
    // Clears bits, since ink is 0, and includes both end coordinates: 50 to 1230 is 1181 pixels,
    // which at 300 dpi is 100 mm.
    auto ink = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        for (uint32_t y = y0; y <= y1; ++y)
            for (uint32_t x = x0; x <= x1; ++x) page[y * bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    };
    ink(50, 50, 1230, 51);
    // Starts 48 rows below the horizontal rule, so the two never cross and either can be erased
    // without cutting into the other.
    ink(600, 100, 601, 1280);
    auto inkAt = [&](const uint8_t* p, uint32_t x, uint32_t y) { return !(p[y * bpl + x / 8] & (0x80 >> (x % 8))); };
    struct Case {
        uint8_t type;
        bool horizontalStays, verticalStays;
    };
    // Type 1 takes out both rules, 2 the horizontal one and 3 the vertical one. The rule that must
    // stay guards against an engine that erases too much.
    for (const Case& c : {Case{1, false, false}, Case{2, false, true}, Case{3, true, false}}) {
        NIDATA ni = Page(kModeBW, 1, w, h);
        ni.InImage.BytesPerLine = bpl;
        ni.OutImage.FormLineRemoval = {c.type, -1};
        void* out = nullptr;
        int64_t status = 1;
        ASSERT_EQ(FormLinesRemoval(page.data(), &out, &ni, nullptr, &status), 0) << int(c.type);
        EXPECT_EQ(status, 0);
        ASSERT_NE(out, nullptr);
        const auto* o = static_cast<const uint8_t*>(out);
        // One point on each rule is sampled, well inside its length and away from the other rule.
        EXPECT_EQ(inkAt(o, 300, 50), c.horizontalStays) << int(c.type);
        EXPECT_EQ(inkAt(o, 600, 300), c.verticalStays) << int(c.type);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageWidth), w);
        EXPECT_EQ(uint32_t(ni.OutImage.ImageHeight), h);
        EXPECT_EQ(uint32_t(ni.OutImage.BW.BytesPerLine), bpl);
        FreeMemory(out);
    }
    // A given output page is written in place.
    std::vector<uint8_t> given(page.size(), 0);
    void* out = given.data();
    NIDATA ni = Page(kModeBW, 1, w, h);
    ni.InImage.BytesPerLine = bpl;
    ni.OutImage.FormLineRemoval = {1, -1};
    int64_t status = 1;
    ASSERT_EQ(FormLinesRemoval(page.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(out, given.data());
    EXPECT_FALSE(inkAt(given.data(), 300, 50));
}

// A padded page without lines comes back as it is, at the page's own row distance, the
// bits and bytes past the width paper: into a new block, a block of the library or the
// caller's, and for a region placed inside the buffer's rows.
TEST(CleanupExports, FormLinesRemovalKeepsTheRowDistance)
{
    const uint32_t w = 100, h = 40, bpl = 16, tight = 13;
    // Builds a buffer in which the region starts at pixel x0 of row y0. Everything outside the
    // region stays ink, so a bit taken from the margin or the padding would turn up black in the
    // output.
    auto lay = [&](uint32_t x0, uint32_t y0) {
        std::vector<uint8_t> page(size_t(bpl) * (y0 + h), 0);  // padding and margins are ink
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                // Dots at columns 6 and 7, 24 and 25 and so on, in rows 4 and 5, 18 and 19, 32 and
                // 33. They are far too short to count as lines, yet a shift by a single pixel
                // would show.
                const bool ink = (x / 2 % 9 == 3 && y / 2 % 7 == 2);  // 2 x 2 dots
                const uint32_t at = x0 + x;
                if (!ink) page[(y0 + y) * bpl + at / 8] |= uint8_t(0x80 >> (at % 8));
            }
        return page;
    };
    const std::vector<uint8_t> alone = lay(0, 0);
    // White everywhere first, so bytes 13 to 15 of each row are already right and only the 13
    // bytes with pixels are copied in.
    std::vector<uint8_t> expected(size_t(bpl) * h, 0xFF);
    for (uint32_t y = 0; y < h; ++y) {
        std::copy_n(&alone[y * bpl], tight, &expected[y * bpl]);
        expected[y * bpl + tight - 1] |= 0x0F;  // the four bits past pixel 99
    }
    // The region's place goes into x and y while width and height stay those of the region, so
    // every run must give the same expected rows.
    auto run = [&](const std::vector<uint8_t>& page, uint16_t x, uint16_t y, void** out) {
        NIDATA ni = Page(kModeBW, 1, w, h);
        ni.InImage.BytesPerLine = bpl;
        ni.InImage.x = x, ni.InImage.y = y;
        ni.OutImage.FormLineRemoval = {1, -1};
        int64_t status = 1;
        const int64_t msg = FormLinesRemoval(page.data(), out, &ni, nullptr, &status);
        if (msg == SS_SUCCESS) {
            EXPECT_EQ(uint32_t(ni.OutImage.BW.BytesPerLine), bpl);
        }
        return msg;
    };
    auto rows = [&](void* out) {
        return std::vector<uint8_t>(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + expected.size());
    };
    void* fresh = nullptr;
    ASSERT_EQ(run(alone, 0, 0, &fresh), SS_SUCCESS);
    EXPECT_EQ(rows(fresh), expected);
    // Its own earlier output, written as it is.
    std::fill_n(static_cast<uint8_t*>(fresh), expected.size(), 0);
    void* out = fresh;
    // An offset of 3 is not a whole byte, so the rows have to be shifted by bits. The later run at
    // 8 moves them by exactly one byte.
    ASSERT_EQ(run(lay(3, 2), 3, 2, &out), SS_SUCCESS);
    EXPECT_EQ(out, fresh);
    EXPECT_EQ(rows(out), expected) << "region at 3, 2";
    FreeMemory(fresh);
    // Storage of a vector, not a block of the library, so the result must land in it directly.
    std::vector<uint8_t> own(expected.size(), 0);
    out = own.data();
    ASSERT_EQ(run(lay(8, 1), 8, 1, &out), SS_SUCCESS);
    EXPECT_EQ(own, expected) << "region at 8, 1";

    // A block of the library with the tight rows only is refused before anything is written.
    void* small = AllocateMemory(nullptr, size_t(tight) * h, kAllocZeroFill);
    out = small;
    EXPECT_EQ(run(alone, 0, 0, &out), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(out, small);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(small), static_cast<uint8_t*>(small) + size_t(tight) * h),
              std::vector<uint8_t>(size_t(tight) * h, 0));
    FreeMemory(small);
}

TEST(CleanupExports, PunchHoleRemovalChecksAndCodes)
{
    // The first row is a valid page without a status pointer and is refused by its message alone.
    // The source is missing on an otherwise valid page, so that row tests nothing but the pointer.
    ExpectRefusals(PunchHoleRemoval, Page(kModeGray, 8, 8, 8),
                   {
                       {"no status", true, true, true, false, kModeGray, 8, SS_BITSUNSUPPORTED, 0},
                       {"no record", false, true, true, true, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR},
                       {"no source", true, false, true, true, kModeGray, 8, SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER},
                       {"black and white", true, true, true, true, kModeBW, 1, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
                       {"32 bits", true, true, true, true, kModeRGBPad, 32, SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
                   });
    // Resolutions the engine has no rule for reach it and are refused before any
    // allocation: at 2 dpi its 200-dpi work image would be blown up a hundredfold, at
    // 9600 dpi its repair scratch alone would take 2 GB.
    for (uint16_t dpi : {0, 2, 49, 1201, 9600}) {
        // The page itself is a valid gray one, so the resolution is the only thing left to refuse.
        // 49 and 1201 are tried besides the extremes.
        NIDATA ni = Page(kModeGray, 8, 8, 8);
        ni.InImage.XRes = ni.InImage.YRes = dpi;
        ExpectRefusals(PunchHoleRemoval, ni,
                       {{"resolution", true, true, true, true, kModeGray, 8, SS_BITSUNSUPPORTED, ERR_UNKNOWNFAIL}});
    }
}

TEST(CleanupExports, PunchHoleRemovalCopiesAPageWithoutHoles)
{
    for (auto [mode, bits] : {std::pair<uint8_t, uint8_t>{kModeGray, 8}, {kModeRGB, 24}}) {
        // Rows are 40 or 120 bytes long without padding, so the whole output can be compared with
        // the page in one go.
        const uint32_t w = 40, h = 30;
        NIDATA ni = Page(mode, bits, w, h);
        ni.InImage.BackgroundColor = 255;
        // Random bytes make any altered pixel show; on an even page a needless repair could go
        // unnoticed.
        const auto page = RandomBytes(size_t(w) * h * bits / 8, 5);
        void* out = nullptr;
        int64_t status = 1;
        ASSERT_EQ(PunchHoleRemoval(page.data(), &out, &ni, nullptr, &status), SS_SUCCESS);
        EXPECT_EQ(status, ERR_NONE);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + page.size()), page);
        const uint32_t outWidth = ni.OutImage.ImageWidth, outHeight = ni.OutImage.ImageHeight;  // packed fields
        EXPECT_EQ(outWidth, w);
        EXPECT_EQ(outHeight, h);
        FreeMemory(out);
    }
}

}  // namespace
