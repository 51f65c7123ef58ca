// JpegDecoder with a record that still describes another page: a caller's block sized
// by the stream's header, as the header asks, and the record's shape fields (each at its
// extremes, and every pair of them) against the stream. A page or first strip fills the
// record from the stream and answers the stream's lines, the block written no further
// than the strip; a later strip through a record of another page is refused with the
// block untouched, and the page's own strip follows. Under the sanitizer a read or write
// past the block, or past the copy the library works on, fails the case.
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/interface_test_support.h"
#include "tests/imagelib/exports/jpeg_test_stream.h"
#include "veltro/jpeg_exports.h"

namespace {

constexpr uint32_t kWidth = 72, kLines = 40, kStrip = 16;
constexpr uint8_t kFill = 0x77;

struct StreamKind {
    const char* name;
    int samples;
    uint16_t outMode;
    uint32_t outBits;  // of a decoded pixel, by the stream and OutMode
};
const StreamKind kKinds[] = {
    {"gray", 1, kModeGray, 8},
    {"colour", 3, kModeRGB, 24},
    {"colour to 4 bytes", 3, kModeRGBPad, 32},
};

std::vector<uint8_t> Stream(const StreamKind& k)
{
    std::vector<uint8_t> page(size_t(kWidth) * kLines * size_t(k.samples));
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(40 + (i * 7 + i / 97) % 160);
    return EncodedTestStream(page, kWidth, kLines, k.samples == 1 ? kModeGray : kModeRGB, uint8_t(8 * k.samples));
}

// One field of the record's shape, set to a value.
struct Setting {
    const char* field;
    uint32_t value;
};

void Apply(NIDATA& ni, const Setting& s)
{
    NIInImage& in = ni.InImage;
    const std::string f = s.field;
    if (f == "BitsPerPixel") in.BitsPerPixel = uint8_t(s.value);
    if (f == "Pixel") in.Pixel = s.value;
    if (f == "Line") in.Line = s.value;
    if (f == "BytesPerLine") in.BytesPerLine = s.value;
}

// Each field at its extremes and beside the stream's value.
std::vector<Setting> Settings()
{
    std::vector<Setting> all;
    for (uint32_t v : {0u, 1u, 8u, 24u, 32u, 255u}) all.push_back({"BitsPerPixel", v});
    for (uint32_t v : {0u, 1u, kWidth - 1, kWidth + 1, 65535u, UINT32_MAX}) all.push_back({"Pixel", v});
    for (uint32_t v : {0u, 1u, kLines - 1, kLines + 1, 100u, UINT32_MAX}) all.push_back({"Line", v});
    for (uint32_t v : {0u, 1u, UINT32_MAX}) all.push_back({"BytesPerLine", v});
    return all;
}

// Every setting alone, and every pair of settings of two fields.
std::vector<std::vector<Setting>> Records()
{
    const std::vector<Setting> one = Settings();
    std::vector<std::vector<Setting>> records;
    for (size_t a = 0; a < one.size(); ++a) {
        records.push_back({one[a]});
        for (size_t b = a + 1; b < one.size(); ++b)
            if (std::strcmp(one[a].field, one[b].field) != 0) records.push_back({one[a], one[b]});
    }
    return records;
}

std::string Name(const std::vector<Setting>& record)
{
    std::string name;
    for (const Setting& s : record) name += std::string(name.empty() ? "" : ", ") + s.field + " " + std::to_string(s.value);
    return name;
}

struct Answer {
    int64_t msg = 0, status = 0;
    std::vector<uint8_t> block;
};

// One call into a caller's block of exactly the strip's bytes by the stream's header.
Answer Decode(const std::vector<uint8_t>& stream, NIDATA& ni, const StreamKind& k, uint32_t posY, uint32_t lines)
{
    ni.OutImage.OutMode = k.outMode;
    ni.OutImage.Jpeg.JPEGDecodePosY = uint16_t(posY);
    ni.OutImage.Jpeg.JPEGDecodeLines = uint16_t(lines);
    const uint32_t rows = lines == 0 ? kLines : std::min(lines, kLines - posY);
    Answer a;
    a.block.assign(size_t(rows) * MinBytesPerLine(kWidth, k.outBits), kFill);
    void* des = a.block.data();
    uint64_t size = stream.size();
    a.msg = JpegDecoder(stream.data(), &des, &ni, &size, &a.status);
    EXPECT_EQ(des, a.block.data());
    return a;
}

bool Untouched(const std::vector<uint8_t>& block)
{
    for (uint8_t b : block)
        if (b != kFill) return false;
    return true;
}

class JpegDecoderRecordFields : public LibraryStateTest {};

TEST_F(JpegDecoderRecordFields, PageAndFirstStripFollowTheStream)
{
    for (const StreamKind& k : kKinds) {
        const std::vector<uint8_t> stream = Stream(k);
        for (uint32_t lines : {0u, kStrip}) {
            NIDATA fresh{};
            const Answer expected = Decode(stream, fresh, k, 0, lines);
            ASSERT_EQ(expected.msg, SS_SUCCESS) << k.name;
            for (const std::vector<Setting>& record : Records()) {
                const std::string where = std::string(k.name) + (lines ? ", first strip, " : ", page, ") + Name(record);
                NIDATA ni{};
                for (const Setting& s : record) Apply(ni, s);
                const Answer a = Decode(stream, ni, k, 0, lines);
                EXPECT_EQ(a.msg, SS_SUCCESS) << where << " answered " << a.msg << " / " << a.status;
                EXPECT_TRUE(a.block == expected.block) << where << ": other bytes";
                EXPECT_EQ(ni.InImage.Pixel, kWidth) << where;
                EXPECT_EQ(ni.InImage.Line, kLines) << where;
                int64_t status = 0;
                JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
            }
        }
    }
}

TEST_F(JpegDecoderRecordFields, LaterStripThroughAnotherPagesRecordIsRefused)
{
    for (const StreamKind& k : kKinds) {
        const std::vector<uint8_t> stream = Stream(k);
        NIDATA fresh{};
        ASSERT_EQ(Decode(stream, fresh, k, 0, kStrip).msg, SS_SUCCESS) << k.name;
        const Answer expected = Decode(stream, fresh, k, kStrip, kStrip);
        ASSERT_EQ(expected.msg, SS_SUCCESS) << k.name;
        for (const std::vector<Setting>& record : Records()) {
            const std::string where = std::string(k.name) + ", later strip, " + Name(record);
            NIDATA ni{};
            ASSERT_EQ(Decode(stream, ni, k, 0, kStrip).msg, SS_SUCCESS) << where;
            const NIDATA own = ni;
            for (const Setting& s : record) Apply(ni, s);
            // BytesPerLine and a value equal to the stream's leave the record the page's.
            const bool page = ni.InImage.Pixel == own.InImage.Pixel && ni.InImage.Line == own.InImage.Line &&
                              ni.InImage.BitsPerPixel == own.InImage.BitsPerPixel;
            const Answer a = Decode(stream, ni, k, kStrip, kStrip);
            if (page) {
                EXPECT_EQ(a.msg, SS_SUCCESS) << where << " answered " << a.msg << " / " << a.status;
                EXPECT_TRUE(a.block == expected.block) << where << ": other bytes";
            } else {
                EXPECT_TRUE(a.msg == SS_ILLEGALDATA && a.status == ERR_STREAMENDED)
                    << where << " answered " << a.msg << " / " << a.status;
                EXPECT_TRUE(Untouched(a.block)) << where << ": the block was written";
                NIDATA back = own;
                const Answer next = Decode(stream, back, k, kStrip, kStrip);
                EXPECT_TRUE(next.msg == SS_SUCCESS && next.block == expected.block) << where << ": the page's own strip";
                ni = back;
            }
            int64_t status = 0;
            JpegDecoder(nullptr, nullptr, &ni, nullptr, &status);
        }
    }
}

}  // namespace
