// The JPEG decode and encode threads on packet streams written by hand: strips decoded
// against djpeg, background padding and cuts by the length rule, two-sided pages, pages
// that fail (corrupt data, no bytes per line, scanner status), and encoding raw pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "driver/pipeline/bridge/veltro_bridge.h"
#include "driver/pipeline/jpeg/jpeg_decode_thread.h"
#include "driver/pipeline/jpeg/jpeg_encode_thread.h"
#include "driver/pipeline/jpeg/padding_lines.h"
#include "driver/support/status_codes.h"
#include "tests/driver/pipeline/jpeg/device_jpeg_fixture.h"
#include "tests/driver/pipeline/jpeg/djpeg_oracle.h"
#include "tests/driver/pipeline/packet_fixture.h"

namespace {

using devjpeg::Bytes;
using pelvox::emulator::JpegStyle;

// The three bytes of a colour differ, so a swapped channel or side shows in the padding. Their
// whole-number means, which gray padding uses, are 210, 21 and 91 (front: 631 / 3).
constexpr BYTE kFront[3] = {200, 210, 221};
constexpr BYTE kRear[3] = {10, 20, 33};
constexpr BYTE kFlatbed[3] = {90, 91, 92};

// Largest difference of two equally long sample runs.
int MaxDifference(const Bytes& a, const Bytes& b)
{
    int n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n = std::max(n, std::abs(int(a[i]) - int(b[i])));
    return n;
}

// The codec and djpeg use different integer transforms: a sample may differ by this.
constexpr int kRounding = 2;

TEST(PaddingLines, FillsWithTheSidesBackground)
{
    BYTE inquiry[kInquiryDataSize] = {};
    std::memcpy(inquiry + 103, kFront, 3);
    std::memcpy(inquiry + 106, kRear, 3);
    std::memcpy(inquiry + 109, kFlatbed, 3);
    struct Case {
        BGPADDINGTYPE type;
        DWORD dwMode;
        std::vector<BYTE> want;  // of 7 bytes, prefilled with 1
    } cases[] = {
        {BG_PADDING_FRONT, 0x6000002, std::vector<BYTE>(7, 210)},
        {BG_PADDING_REAR, 2, std::vector<BYTE>(7, 21)},
        {BG_PADDING_FLATBED, 0x4000004, {90, 91, 92, 90, 91, 92, 1}},
        {BG_PADDING_REAR, 4, {10, 20, 33, 10, 20, 33, 1}},
        {BG_PADDING_FRONT, 1, std::vector<BYTE>(7, 1)},
    };
    // The low digit of the mode chooses the fill here: 2, with or without the high bits, gives the
    // mean in each byte, 4 gives the colour itself, and 1 leaves the buffer alone. Colour goes in
    // as whole triplets, so of 7 bytes the first 6 hold two pixels and the last keeps its 1.
    for (const Case& c : cases) {
        std::vector<BYTE> buffer(7, 1);
        PaddingLines(buffer.data(), 7, c.type, inquiry, sizeof inquiry, c.dwMode);
        EXPECT_EQ(buffer, c.want) << "type " << c.type << " mode " << std::hex << c.dwMode;
    }
    std::vector<BYTE> buffer(6, 1);
    // A length of 110 ends inside the flatbed colour at 109 to 111, so the colour counts as absent
    // even though its first byte is there.
    PaddingLines(buffer.data(), 6, BG_PADDING_FLATBED, inquiry, 110, 2);
    EXPECT_EQ(buffer, std::vector<BYTE>(6, 1)) << "an inquiry without the colours leaves the buffer";
}

// The buffer size is divided by the bytes per line and rounded down to a multiple of 16: 1000000 /
// 7500 gives 133, so 128. A line too wide for that still gets 16, since 262144 / 30600 is only 8.
// The upper bound 65520 is the largest multiple of 16 that fits 16 bits, and zero bytes per line
// gives 0 lines.
TEST(JpegDecodeStripLines, WholeSixteensWithinTheImageBuffer)
{
    EXPECT_EQ(JpegDecodeStripLines(1000000, 7500), 128u);
    EXPECT_EQ(JpegDecodeStripLines(262144, 5100 * 3 * 2), 16u) << "a wide 600 dpi colour line still moves on";
    EXPECT_EQ(JpegDecodeStripLines(1u << 30, 1), 65520u);
    EXPECT_EQ(JpegDecodeStripLines(1000000, 0), 0u);
}

// One device JPEG page as the I/O thread writes it.
struct DevicePage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 1;
    // The pixels before coding, kept so that DjpegOf can encode the same page again in another
    // style.
    Bytes raster;
    Bytes jpeg;
    // The value the page information states, not one the encoder uses, so a test can make it
    // disagree with the stream.
    DWORD dwBytesPerLine = 0;
};

DevicePage MakePage(uint32_t width, uint32_t height, int channels, JpegStyle style, uint32_t salt = 3)
{
    DevicePage p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.raster = devjpeg::Page(width, height, channels, salt);
    // The arguments apart from the style have to stay the same as in DjpegOf, or the oracle's
    // pixels would come from a differently coded page.
    p.jpeg = devjpeg::Encode(p.raster, width, height, channels, style, 1);
    p.dwBytesPerLine = width * channels;
    return p;
}

// The same page as a complete stream, decoded by djpeg.
Bytes DjpegOf(const DevicePage& page)
{
    const Bytes jfif = devjpeg::Encode(page.raster, page.width, page.height, page.channels, JpegStyle::kJfif, 1);
    const jpegoracle::Decoded d = jpegoracle::Djpeg(jfif);
    EXPECT_TRUE(d.ok) << d.messages;
    return d.pixels;
}

// Builds one page as image packets, page information, end of page and release, in that order, so
// the page's size only arrives behind its data. The status goes on the release alone. The default
// 0xFFFFFFFF for the bytes per line stands for the page's own value, which leaves 0 free as a
// value to test.
std::vector<Packet> PagePackets(const DevicePage& page, bool blJobFinished, int32_t lReleaseStatus = 0,
                                DWORD dwBytesPerLine = 0xFFFFFFFF)
{
    std::vector<Packet> packets;
    // Adding 1 keeps the step above zero and the pieces at three or fewer: 100 bytes give a step
    // of 34 and pieces of 34, 34 and 32. Only the piece that reaches the end is marked with true.
    const size_t nPiece = page.jpeg.size() / 3 + 1;
    for (size_t at = 0; at < page.jpeg.size(); at += nPiece) {
        const size_t end = std::min(page.jpeg.size(), at + nPiece);
        packets.push_back(ImagePacket(Slice(page.jpeg, at, end), end == page.jpeg.size()));
    }
    PageInformation info{};
    info.dwWidth = page.width;
    info.dwHeight = page.height;
    // Taken from the stream as it stands, so a page cut short by a test states its short length
    // and the failure has to be found in the data.
    info.dwSize = static_cast<DWORD>(page.jpeg.size());
    info.dwBytesPerLine = dwBytesPerLine == 0xFFFFFFFF ? page.dwBytesPerLine : dwBytesPerLine;
    info.dwScanMode = page.channels == 1 ? 0x10 : 0x80;
    std::memcpy(info.bTables, kStdLumaQuant, 64);
    std::memcpy(info.bTables + 64, kStdChromaQuant, 64);
    packets.push_back(PageInfoPacket(info));
    packets.push_back(MarkPacket(PIPE_PACKET_EOP));
    Packet release = MarkPacket(PIPE_PACKET_RELEASE, blJobFinished);
    release.header.lStatusLong = lReleaseStatus;
    packets.push_back(release);
    return packets;
}

// Holds one job with a bridge and a pair of pipes for each side. A test sets the geometry with
// Device, writes its packets to the input pipes, and only then calls Run, which decodes them and
// collects the front output; the rear output stays in its pipe for the test to read. setup points
// at job and bridge, so it is declared after them and destroyed before them.
class DecodeThread : public testing::Test {
protected:
    void SetUp() override
    {
        setup.pItem = &job.item;
        setup.pBridge = &bridge;
        setup.device.PixelNum = 0;
        setup.device.XRes = setup.device.YRes = 300;
        setup.device.ScanMethod = 1;
        std::memcpy(setup.bInquiry + 103, kFront, 3);
        std::memcpy(setup.bInquiry + 106, kRear, 3);
        std::memcpy(setup.bInquiry + 109, kFlatbed, 3);
        setup.dwInquiryLength = kInquiryDataSize;
        setup.blFitPageToLines = true;
        setup.blWrap = true;
        setup.dwImageBufferSize = 100000;
        for (int i = 0; i < 2; ++i) {
            in[i] = job.Pipe();
            out[i] = job.Pipe();
        }
        setup.pFrontInput = in[0];
        setup.pRearInput = in[1];
        setup.pFrontOutput = out[0];
        setup.pRearOutput = out[1];
        setup.dumpName = "test";
    }

    void Device(DWORD dwMode, DWORD dwPixels, DWORD dwLines, DWORD dwCtrl)
    {
        setup.device.ScanMode = dwMode;
        setup.device.BitsPerPixel = dwMode == 0x6000002 ? 8 : 24;
        setup.device.PixelNum = dwPixels;
        setup.device.LineNum = dwLines;
        setup.device.CtrlMode = static_cast<WORD>(dwCtrl);
    }

    // Runs the thread over the input pipes and returns the front output.
    std::vector<Packet> Run()
    {
        RunJpegDecode(setup);
        return ReadHeldPackets(out[0]);
    }

    PipeJob job;
    CVeltro bridge;
    CExtPipe* in[2];
    CExtPipe* out[2];
    JpegDecodeSetup setup{};
};

PageInformation PageInfoOf(const std::vector<Packet>& packets)
{
    // Only the first page's information is returned. Without one the test is marked failed and a
    // zeroed record comes back, so the caller's comparisons can still run.
    for (const Packet& p : packets)
        if (p.header.dwType == PIPE_PACKET_PAGE_INFO) return DecodePageInformation(p.payload.data());
    ADD_FAILURE() << "no page information";
    return {};
}

int32_t FirstStatus(const std::vector<Packet>& packets)
{
    for (const Packet& p : packets)
        if (p.header.lStatusLong != 0) return p.header.lStatusLong;
    return 0;
}

// A short gray page asked for longer: decoded lines as djpeg has them, then the front
// background's mean for the rest, in strips of whole 16-line multiples.
TEST_F(DecodeThread, ShortPageIsDecodedAndPaddedToTheRequestedLength)
{
    for (JpegStyle style : {JpegStyle::kBare, JpegStyle::kHeader, JpegStyle::kJfif}) {
        SCOPED_TRACE(static_cast<int>(style));
        const DevicePage page = MakePage(400, 1000, 1, style);
        Device(0x6000002, 400, 1200, 0x2);
        // The JFIF stream is complete as it is, so it alone is decoded without wrapping; the other
        // two styles need blWrap.
        setup.blWrap = style != JpegStyle::kJfif;
        WritePackets(in[0], PagePackets(page, true));
        const std::vector<Packet> packets = Run();
        const Bytes lines = ImageBytes(packets);
        ASSERT_EQ(lines.size(), 1200u * 400);
        EXPECT_LE(MaxDifference(Slice(lines, 0, 1000 * 400), DjpegOf(page)), kRounding);
        EXPECT_EQ(Slice(lines, 1000 * 400, lines.size()), Bytes(200 * 400, (200 + 210 + 221) / 3));
        for (const Packet& p : packets) {
            // The image buffer of 100000 bytes takes 250 lines of 400 bytes, and the next lower
            // multiple of 16 is 240, so no packet may be larger.
            if (p.header.dwType == PIPE_PACKET_IMAGE) {
                EXPECT_LE(p.payload.size(), 240u * 400);
            }
        }
        EXPECT_EQ(PageInfoOf(packets).dwHeight, 1000u) << "the page information keeps the scanned height";
        const std::vector<DWORD> types = Types(packets);
        const std::vector<DWORD> tail(types.end() - 3, types.end());
        EXPECT_EQ(tail, (std::vector<DWORD>{PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP, PIPE_PACKET_RELEASE}));
        EXPECT_EQ(FirstStatus(packets), 0);
    }
}

TEST_F(DecodeThread, LengthRuleCutsOrKeepsTheScannedHeight)
{
    // The page has 1000 scanned lines. Without control bit 0x2 the shorter of the two lengths
    // wins: 800 asked gives 800 with blFitPageToLines on or off, and 1200 asked gives 1000 without
    // padding. With the bit, 800 asked cuts the page only when blFitPageToLines is set; otherwise
    // all 1000 lines go out.
    struct Case {
        bool blFitPageToLines;
        DWORD dwCtrl;
        DWORD dwLineNum;
        DWORD dwLines;  // delivered and in the page information
    } cases[] = {
        {true, 0x0, 800, 800},  {false, 0x0, 800, 800}, {true, 0x2, 800, 800},
        {false, 0x2, 800, 1000}, {true, 0x0, 1200, 1000},
    };
    const DevicePage page = MakePage(64, 1000, 3, JpegStyle::kBare);
    const Bytes want = DjpegOf(page);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blFitPageToLines << " ctrl " << c.dwCtrl << " lines " << c.dwLineNum);
        setup.blFitPageToLines = c.blFitPageToLines;
        Device(0x4000004, 64, c.dwLineNum, c.dwCtrl);
        WritePackets(in[0], PagePackets(page, true));
        const std::vector<Packet> packets = Run();
        const Bytes lines = ImageBytes(packets);
        ASSERT_EQ(lines.size(), c.dwLines * 64 * 3);
        EXPECT_LE(MaxDifference(lines, Slice(want, 0, lines.size())), kRounding);
        // Unlike padding, a cut also changes the height in the page information.
        EXPECT_EQ(PageInfoOf(packets).dwHeight, c.dwLines);
    }
}

// Two-sided: front and rear pages alternate between the pipes; the rear's padding takes
// the rear colour, and a page that fails leaves the following ones undecoded.
TEST_F(DecodeThread, TwoSidedPagesUseTheirSidesPipesAndColours)
{
    setup.blDuplex = true;
    setup.device.ScanMethod = 4;
    Device(0x4000004, 48, 100, 0x2);
    const DevicePage front = MakePage(48, 80, 3, JpegStyle::kBare, 5);
    const DevicePage rear = MakePage(48, 90, 3, JpegStyle::kBare, 6);
    WritePackets(in[0], PagePackets(front, true));
    WritePackets(in[1], PagePackets(rear, true));
    const std::vector<Packet> frontPackets = Run();
    const std::vector<Packet> rearPackets = ReadHeldPackets(out[1]);
    const Bytes frontLines = ImageBytes(frontPackets);
    const Bytes rearLines = ImageBytes(rearPackets);
    ASSERT_EQ(frontLines.size(), 100u * 48 * 3);
    ASSERT_EQ(rearLines.size(), 100u * 48 * 3);
    EXPECT_LE(MaxDifference(Slice(rearLines, 0, 90 * 48 * 3), DjpegOf(rear)), kRounding);
    // The first pixel after the front's 80 lines and the last pixel of the rear's 100 are padding,
    // so each shows its own side's colour.
    EXPECT_EQ(Slice(frontLines, 80 * 48 * 3, 80 * 48 * 3 + 3), Bytes(kFront, kFront + 3));
    EXPECT_EQ(Slice(rearLines, rearLines.size() - 3, rearLines.size()), Bytes(kRear, kRear + 3));
    EXPECT_EQ(Types(rearPackets).back(), PIPE_PACKET_RELEASE);
    EXPECT_EQ(out[0]->PageCount(), 1u);
}

// Each failure ends the page with a status and without page information; the page
// boundary packets still go on.
TEST_F(DecodeThread, BrokenPagesEndWithAnErrorStatus)
{
    const DevicePage good = MakePage(64, 64, 1, JpegStyle::kBare);
    DevicePage truncated = good;
    truncated.jpeg.resize(truncated.jpeg.size() / 2);
    DevicePage corrupt = good;
    // The first third and the last 8 bytes stay, so the stream still begins and ends like the good
    // one and only the data between them is spoiled.
    std::fill(corrupt.jpeg.begin() + corrupt.jpeg.size() / 3, corrupt.jpeg.end() - 8, 0xFF);
    DevicePage mislabelled = MakePage(64, 64, 1, JpegStyle::kJfif);
    // A gray line of 64 pixels takes 64 bytes, so 192 contradicts the stream's single component.
    mislabelled.dwBytesPerLine = 64 * 3;
    struct Case {
        const char* szName;
        const DevicePage* pPage;
        DWORD dwBytesPerLine;
        bool blWrap;
    } cases[] = {
        {"truncated", &truncated, 64, true},
        {"corrupt", &corrupt, 64, true},
        {"no bytes per line", &good, 0, true},
        {"bytes per line beside the stream", &mislabelled, 64 * 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        PipeJob fresh;
        // The fixture's arrays and setup have to change together: the test writes and reads
        // through in and out, while the thread uses the pointers in setup. New pipes for each case
        // keep packets left over from a failed run out of the next one.
        in[0] = setup.pFrontInput = fresh.Pipe();
        out[0] = setup.pFrontOutput = fresh.Pipe();
        setup.blWrap = c.blWrap;
        Device(0x6000002, 64, 64, 0x2);
        // A good page follows the broken one, so the counts below cover both: two releases still
        // pass, but not even the good page gets page information.
        std::vector<Packet> stream = PagePackets(*c.pPage, false, 0, c.dwBytesPerLine);
        const std::vector<Packet> next = PagePackets(good, true);
        stream.insert(stream.end(), next.begin(), next.end());
        WritePackets(in[0], stream);
        const std::vector<Packet> packets = Run();
        EXPECT_EQ(FirstStatus(packets), -MOKU_UNKNOW_ERROR);
        const std::vector<DWORD> types = Types(packets);
        EXPECT_EQ(std::count(types.begin(), types.end(), PIPE_PACKET_PAGE_INFO), 0);
        EXPECT_EQ(std::count(types.begin(), types.end(), PIPE_PACKET_RELEASE), 2);
        EXPECT_TRUE(ImageBytes(packets).empty()) << "later pages are dropped as after a cancel";
    }
}

// A status on the release of a page that arrived whole (a multifeed on its sheet's other
// side, or its release or the media check after it failed) leaves that page decoded and
// ends the pages after it; a multifeed the job continues after ends nothing.
TEST_F(DecodeThread, ReleaseStatusKeepsTheWholePageAndDropsTheNext)
{
    const DevicePage good = MakePage(64, 64, 1, JpegStyle::kBare);
    // A paper jam, and a multifeed with ExtParam0 0x20, keep the first page and drop the second;
    // with 0x10 the same multifeed lets both through.
    const struct {
        int32_t lStatus;
        DWORD dwExtParam0;
        size_t nPages;  // decoded
    } cases[] = {{-MOKU_PAPER_JAM, 0, 1}, {-MOKU_MULTI_FEED, 0x20, 1}, {-MOKU_MULTI_FEED, 0x10, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lStatus << ", ExtParam0 " << std::hex << c.dwExtParam0);
        PipeJob fresh;
        in[0] = setup.pFrontInput = fresh.Pipe();
        out[0] = setup.pFrontOutput = fresh.Pipe();
        Device(0x6000002, 64, 64, 0x2);
        setup.device.ExtParam0 = c.dwExtParam0;
        std::vector<Packet> stream = PagePackets(good, false, c.lStatus);
        const std::vector<Packet> next = PagePackets(good, true);
        stream.insert(stream.end(), next.begin(), next.end());
        WritePackets(in[0], stream);
        const std::vector<Packet> packets = Run();
        const std::vector<DWORD> types = Types(packets);
        EXPECT_EQ(size_t(std::count(types.begin(), types.end(), PIPE_PACKET_PAGE_INFO)), c.nPages);
        EXPECT_EQ(ImageBytes(packets).size(), c.nPages * 64 * 64);
        // The status is passed on even where the job continues, so the receiver still learns of
        // the multifeed.
        EXPECT_EQ(FirstStatus(packets), c.lStatus);
    }
}

// Raw pages in, JFIF pages out: the stream decodes to the page and the page information
// carries its size and height.
TEST(EncodeThread, RawPagesBecomeOneJfifStreamEach)
{
    PipeJob job;
    CVeltro bridge;
    SCANPARAMETER_VER200 application{};
    application.ScanMode = 0x4000004;
    application.BitsPerPixel = 24;
    application.PixelNum = 120;
    application.BytesPerLine = 360;
    application.XRes = application.YRes = 300;
    JpegEncodeSetup setup{};
    setup.pItem = &job.item;
    setup.pBridge = &bridge;
    setup.application = application;
    setup.dwTransferSize = 4096;
    setup.pFrontInput = job.Pipe();
    setup.pFrontOutput = job.Pipe();
    setup.dumpName = "test";
    const Bytes raster = devjpeg::Page(120, 90, 3, 9);
    std::vector<Packet> stream;
    // The 90 lines go in as pieces of 32, 32 and 26 lines, each made of whole 360-byte lines.
    for (size_t at = 0; at < raster.size(); at += 360 * 32)
        stream.push_back(ImagePacket(Slice(raster, at, std::min(raster.size(), at + 360 * 32))));
    PageInformation info{};
    info.dwWidth = 120;
    info.dwHeight = 90;
    info.dwBytesPerLine = 360;
    stream.push_back(PageInfoPacket(info));
    stream.push_back(MarkPacket(PIPE_PACKET_EOP));
    stream.push_back(MarkPacket(PIPE_PACKET_RELEASE));
    // The second page reuses the record with a height of 0 and gets no image packets, which takes
    // the encoder through an empty page.
    info.dwHeight = 0;
    stream.push_back(PageInfoPacket(info));
    stream.push_back(MarkPacket(PIPE_PACKET_EOP));
    stream.push_back(MarkPacket(PIPE_PACKET_RELEASE, true));
    WritePackets(setup.pFrontInput, stream);
    RunJpegEncode(setup);
    const std::vector<Packet> packets = ReadHeldPackets(setup.pFrontOutput);

    Bytes jfif;
    size_t nPage = 0;
    for (const Packet& p : packets) {
        // nPage counts releases, so it is 0 only until the first page ends; that keeps the second
        // page's image packet out of the stream given to djpeg.
        if (p.header.dwType == PIPE_PACKET_RELEASE) ++nPage;
        if (p.header.dwType == PIPE_PACKET_IMAGE && nPage == 0) {
            EXPECT_LE(p.payload.size(), 4096u);
            Append(jfif, p.payload);
        }
    }
    const jpegoracle::Decoded d = jpegoracle::Djpeg(jfif);
    ASSERT_TRUE(d.ok) << d.messages;
    EXPECT_EQ(d.width, 120);
    EXPECT_EQ(d.height, 90);
    EXPECT_TRUE(d.messages.empty()) << d.messages;
    const PageInformation first = PageInfoOf(packets);
    // The input record left dwSize at 0, so this value was filled in by the encode thread.
    EXPECT_EQ(first.dwSize, jfif.size());
    EXPECT_EQ(first.dwHeight, 90u);
    EXPECT_EQ(FirstStatus(packets), 0);
    const std::vector<DWORD> types = Types(packets);
    const std::vector<DWORD> secondPage(types.end() - 4, types.end());
    EXPECT_EQ(secondPage, (std::vector<DWORD>{PIPE_PACKET_IMAGE, PIPE_PACKET_PAGE_INFO, PIPE_PACKET_EOP,
                                              PIPE_PACKET_RELEASE}))
        << "an empty page gives one empty image packet";
}

}  // namespace
