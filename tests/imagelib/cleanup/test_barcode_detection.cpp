// The barcode front end with a scripted recogniser installed in its hook: the page it
// receives and the result list made from its answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/cleanup/barcode_detection.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "veltro/code_exports.h"
#include "tests/imagelib/toolkit/counting_allocator.h"

namespace {

// Answers with a packed answer built by the test and keeps what it was given.
struct ScriptedRecogniser {
    // The hook is a plain function pointer and carries no object, so the script and the recorded
    // input sit in function-local statics that every test shares. They outlive a test: SetUp
    // empties the answer, while the bitmap and region keep what the last call left in them.
    static std::vector<uint8_t>& Answer()
    {
        static std::vector<uint8_t> a;
        return a;
    }
    static std::vector<uint8_t>& Bitmap()
    {
        static std::vector<uint8_t> b;
        return b;
    }
    static std::vector<int32_t>& Region()
    {
        static std::vector<int32_t> r;
        return r;
    }
    static uint8_t* Recognise(const uint8_t* bitmap, uint32_t size, int32_t left, int32_t top, int32_t right,
                              int32_t bottom, int32_t type)
    {
        // The input is copied before the answer is looked at, so a test that scripts no answer can
        // still check the page that was handed over.
        Bitmap().assign(bitmap, bitmap + size);
        Region() = {left, top, right, bottom, type};
        // An empty script means no answer at all. That differs from an answer whose count is 0,
        // which is four bytes long and leads to a list.
        if (Answer().empty()) return nullptr;
        // The block comes from the library's allocator because the code that called the hook
        // releases it; FailedAllocationsReleaseEverything counts it among the live blocks.
        auto* block = static_cast<uint8_t*>(AllocateMemory(nullptr, Answer().size(), 0));
        if (block) std::memcpy(block, Answer().data(), Answer().size());
        return block;
    }
};

class BarcodeDetectionTest : public ::testing::Test {
protected:
    // The hook is a global, so it is installed before each test and taken out in TearDown;
    // otherwise the script would stay active for whatever runs next.
    void SetUp() override
    {
        BarcodeRecognizerHook = ScriptedRecogniser::Recognise;
        ScriptedRecogniser::Answer().clear();
    }
    void TearDown() override { BarcodeRecognizerHook = nullptr; }

    // The two resolutions differ on purpose: 200 dpi is 7874 pixels per metre and 300 dpi is
    // 11811, so swapped axes would show in the bitmap header.
    static NIDATA page(uint8_t mode, uint8_t bits, uint32_t width, uint32_t height, uint32_t bytesPerLine)
    {
        NIDATA ni{};
        ni.InImage.ScanMode = mode;
        ni.InImage.BitsPerPixel = bits;
        ni.InImage.Pixel = width;
        ni.InImage.Line = height;
        ni.InImage.BytesPerLine = bytesPerLine;
        ni.InImage.XRes = 200;
        ni.InImage.YRes = 300;
        return ni;
    }
    // An answer has no separators, so the order of the put calls is the format: the count, then
    // for each entry its type, text length, text bytes, number of points, and the points as pairs
    // of floats.
    static void put(int32_t v) { append(&v, 4); }
    static void putPoint(float x, float y)
    {
        append(&x, 4);
        append(&y, 4);
    }
    // The length goes first and no terminator follows, which is what lets a test place a NUL
    // inside the text.
    static void putText(const std::string& text)
    {
        put(int32_t(text.size()));
        append(text.data(), text.size());
    }
    // An answer's entry of one point.
    static void putPointCode(int32_t type, const std::string& text, float x, float y)
    {
        put(type);
        putText(text);
        put(1);
        putPoint(x, y);
    }
    static void append(const void* p, size_t n)
    {
        auto* b = static_cast<const uint8_t*>(p);
        ScriptedRecogniser::Answer().insert(ScriptedRecogniser::Answer().end(), b, b + n);
    }
    // A list is a 4-byte count followed by entries of 28 bytes: five 32-bit fields, then the text
    // pointer at offset 20. Entry -1 with offset 24 reads the count itself, since 4 - 28 + 24 = 0.
    static int32_t field(const void* list, int entry, int offset)
    {
        int32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(list) + 4 + 28 * entry + offset, 4);
        return v;
    }
    static const char* text(const void* list, int entry)
    {
        const char* t;
        // Copied bytewise because the pointer can be misaligned: for entry 1 it lies at 4 + 28 +
        // 20 = 52, not a multiple of 8.
        std::memcpy(&t, static_cast<const uint8_t*>(list) + 4 + 28 * entry + 20, sizeof t);
        return t;
    }
    // Each text is a block of its own, reachable only through the list, so the texts go first and
    // the list last.
    static void release(void* list)
    {
        for (int i = 0; list && i < field(list, -1, 24); ++i) FreeMemory(const_cast<char*>(text(list, i)));
        FreeMemory(list);
    }
    // The parameters are taken by value, so a call cannot change what the next one starts from.
    // Status is reset here, so a 0 afterwards means that no error was stored.
    int64_t detect(const uint8_t* pixels, NIDATA& ni, void** list, BarcodeParam param = {5, 6, -1, 10, 7, 0})
    {
        status = 0;
        return DoBarcodeDetection(pixels, list, &ni, &param, &status);
    }
    int64_t status = 0;
};

// The top byte is widened before its shift, because a byte of 128 or more moved up by 24 would not
// fit a signed int; the lower three bytes cannot reach the sign bit.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST_F(BarcodeDetectionTest, OneBitPageIsPackedBottomUpBitExactly)
{
    // Width 10, two bytes a row; three rows of distinct bytes.
    const uint8_t pixels[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    NIDATA ni = page(kModeBW, 1, 10, 3, 2);
    void* list = nullptr;
    EXPECT_EQ(detect(pixels, ni, &list), 0);
    const std::vector<uint8_t> expected = {
        40, 0, 0, 0, 10, 0, 0, 0, 3, 0, 0, 0, 1, 0, 1, 0,           // size, width, height, planes, bits
        0, 0, 0, 0, 12, 0, 0, 0, 0xC2, 0x1E, 0, 0, 0x23, 0x2E, 0, 0,  // compression, image size, 7874, 11811
        2, 0, 0, 0, 2, 0, 0, 0,                                     // colours used and important
        0, 0, 0, 0, 255, 255, 255, 0,                               // black, white
        0x55, 0x66, 0, 0, 0x33, 0x44, 0, 0, 0x11, 0x22, 0, 0};      // rows bottom-up on a 4-byte stride
    EXPECT_EQ(ScriptedRecogniser::Bitmap(), expected);
    // The default parameters start at 5, 6 with extents -1 and 10. The edges are plain sums, right
    // 5 - 1 = 4 and bottom 6 + 10 = 16, and the 7 arrives as the type.
    EXPECT_EQ(ScriptedRecogniser::Region(), (std::vector<int32_t>{5, 6, 4, 16, 7}));
    EXPECT_EQ(list, nullptr);  // no answer: the list is left alone
}

TEST_F(BarcodeDetectionTest, GrayAndColourRows)
{
    void* list = nullptr;
    const uint8_t gray[4] = {9, 8, 7, 6};
    NIDATA ni = page(kModeGray, 8, 2, 2, 2);
    detect(gray, ni, &list);
    const std::vector<uint8_t>& g = ScriptedRecogniser::Bitmap();
    // 40 bytes of header, 256 palette entries of 4 bytes, and two rows of 2 pixels padded to 4
    // bytes each.
    ASSERT_EQ(g.size(), 40u + 1024 + 8);
    EXPECT_EQ(le32(g, 32), 256u);
    // Palette entry 200 holds 200 (0xC8) in its three colour bytes and 0 in the fourth.
    EXPECT_EQ(le32(g, 40 + 4 * 200), 0x00C8C8C8u);
    EXPECT_EQ(std::vector<uint8_t>(g.end() - 8, g.end()), (std::vector<uint8_t>{7, 6, 0, 0, 9, 8, 0, 0}));

    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};
    ni = page(kModeRGB, 24, 2, 2, 6);
    detect(rgb, ni, &list);
    // This is the same static vector that g refers to, so the gray checks have to come before the
    // second call overwrites it.
    const std::vector<uint8_t>& c = ScriptedRecogniser::Bitmap();
    // Colour has no palette, hence 0 colours used. Each row of 6 bytes is padded to 8, red and
    // blue change places, and the bottom row comes first.
    ASSERT_EQ(c.size(), 40u + 16);
    EXPECT_EQ(le32(c, 32), 0u);
    EXPECT_EQ(std::vector<uint8_t>(c.begin() + 40, c.end()),
              (std::vector<uint8_t>{30, 20, 10, 60, 50, 40, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}));
}

TEST_F(BarcodeDetectionTest, AnswerBecomesTheResultList)
{
    put(2);
    put(13);  // four corners, a fractional and a negative one
    putText("ABC");
    put(4);
    putPoint(10.9f, -0.5f);
    putPoint(40.2f, 0.7f);
    putPoint(40.0f, 20.0f);
    putPoint(10.0f, 20.0f);
    put(64);  // one point, a NUL inside its text
    putText(std::string("hi\0xy", 5));
    put(1);
    putPoint(3.0f, 4.0f);
    const uint8_t pixels[4] = {};
    NIDATA ni = page(kModeGray, 8, 4, 1, 4);
    void* list = nullptr;
    ASSERT_EQ(detect(pixels, ni, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(field(list, -1, 24), 2);
    // The corners are cut to whole numbers before the size is taken: 10.9 gives 10, -0.5 gives 0
    // and 40.2 gives 40, so the width is 40 - 10 = 30. A single point has no extent and gets size
    // 0 by 0.
    const int32_t first[5] = {10, 0, 30, 20, 13}, second[5] = {3, 4, 0, 0, 64};
    for (int f = 0; f < 5; ++f) {
        EXPECT_EQ(field(list, 0, 4 * f), first[f]) << f;
        EXPECT_EQ(field(list, 1, 4 * f), second[f]) << f;
    }
    EXPECT_STREQ(text(list, 0), "ABC");
    EXPECT_STREQ(text(list, 1), "hi");
    release(list);

    // No barcode: a list of its count alone.
    ScriptedRecogniser::Answer().clear();
    put(0);
    list = nullptr;
    ASSERT_EQ(detect(pixels, ni, &list), 0);
    EXPECT_EQ(field(list, -1, 24), 0);
    FreeMemory(list);
}

TEST_F(BarcodeDetectionTest, AnswersThatCannotBeAListAreRefused)
{
    const uint8_t pixels[4] = {};
    NIDATA ni = page(kModeGray, 8, 4, 1, 4);
    // Both answers end right after their count. One count is negative; the other would need about
    // 60 GB at 28 bytes an entry.
    for (int32_t count : {-1, 0x7FFFFFFF}) {
        ScriptedRecogniser::Answer().clear();
        put(count);
        void* list = nullptr;
        EXPECT_EQ(detect(pixels, ni, &list), -4005) << count;
        EXPECT_EQ(status, -1007);
        EXPECT_EQ(list, nullptr);
    }
}

TEST_F(BarcodeDetectionTest, FailedAllocationsReleaseEverything)
{
    put(2);
    for (int i = 0; i < 2; ++i) putPointCode(1, "code", 1, 1);
    const uint8_t pixels[4] = {};
    NIDATA ni = page(kModeGray, 8, 4, 1, 4);
    // Blocks in order: bitmap, answer, list, first text, second text.
    for (long granted : {0, 2, 4}) {
        CountingAllocator counting;
        // Granting 0 fails on the bitmap, 2 on the list and 4 on the second text, when four blocks
        // are already held. Granting 1 is left out: the recogniser would then return null, which
        // reads as no answer and not as a memory failure.
        CountingAllocator::FailAfter(granted);
        void* list = nullptr;
        EXPECT_EQ(detect(pixels, ni, &list), -4001) << granted;
        EXPECT_EQ(status, -1012);
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(CountingAllocator::Live(), 0) << granted;
    }
}

TEST_F(BarcodeDetectionTest, WithoutARecogniserNothingIsFound)
{
    BarcodeRecognizerHook = nullptr;
    const uint8_t pixels[4] = {};
    NIDATA ni = page(kModeGray, 8, 4, 1, 4);
    // The record's address is only a non-null marker here. Nothing reads through it; it shows that
    // the caller's pointer is left untouched.
    void* list = &ni;
    EXPECT_EQ(detect(pixels, ni, &list), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list, &ni);
    // With the first hook empty the call goes to the second one, whose return value and status
    // must come back unchanged.
    BarcodeRecognizerHook2 = [](const uint8_t*, void**, NIDATA*, BarcodeParam*, int64_t* s) -> int64_t {
        *s = -1015;
        return -4000;
    };
    EXPECT_EQ(detect(pixels, ni, &list), -4000);
    EXPECT_EQ(status, -1015);
    // TearDown clears only the first hook, so this one has to be reset by the test itself.
    BarcodeRecognizerHook2 = nullptr;
}

// Through the export: an answer comes in a new list and the caller's earlier list is
// released; a block the library did not hand out is refused before the page is read.
TEST_F(BarcodeDetectionTest, TheExportReplacesTheListGiven)
{
    put(1);
    putPointCode(13, "ABC", 3.0f, 4.0f);
    const uint8_t pixels[16] = {};
    NIDATA ni = page(kModeGray, 8, 4, 4, 4);
    ni.InImage.SamplePerPixel = 1;
    BarcodeParam param{};
    param.Pixel = param.Line = -1;
    int64_t st = 0;
    void* list = nullptr;
    ASSERT_EQ(BarcodeDetection(pixels, &list, &ni, &param, &st), 0);
    ASSERT_NE(list, nullptr);
    // The export releases the earlier list but not the texts it points to. The text must be freed
    // before the next call, because afterwards its pointer is gone. The scripted answer stays in
    // place and serves both calls.
    FreeMemory(const_cast<char*>(text(list, 0)));  // the earlier list's text: the caller's
    ASSERT_EQ(BarcodeDetection(pixels, &list, &ni, &param, &st), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(field(list, -1, 24), 1);
    EXPECT_STREQ(text(list, 0), "ABC");
    release(list);

    // Emptied so that a bitmap found after the refused call could only come from that call.
    ScriptedRecogniser::Bitmap().clear();
    std::vector<uint8_t> foreign(64, 0x5A);
    void* out = foreign.data();
    EXPECT_EQ(BarcodeDetection(pixels, &out, &ni, &param, &st), SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(st, ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(out, foreign.data());
    EXPECT_TRUE(ScriptedRecogniser::Bitmap().empty()) << "the recogniser was asked";
    EXPECT_EQ(std::count(foreign.begin(), foreign.end(), 0x5A), 64);
}
