// The duplex de-multiplexer and the IR/UV splitter: byte-exact sides and channels from
// interleaved streams, the packets around them, cancel and the unknown page length.
#include <gtest/gtest.h>

#include "driver/pipeline/splitters/duplex_demux.h"
#include "driver/pipeline/splitters/iruv_splitter.h"
#include "tests/driver/pipeline/packet_fixture.h"

namespace {

// A range [from, to) of one packet's payload.
struct Range {
    size_t nPacket;
    size_t nFrom;
    size_t nTo;
};

struct DeMuxCase {
    const char* szName;
    DWORD dwMode;
    DWORD dwUnit;
    std::vector<DWORD> payloadSizes;  // per image packet; the last one ends the page
    std::vector<DWORD> effectiveSizes;
    std::vector<Range> front;
    std::vector<Range> rear;
};

const DeMuxCase kDeMuxCases[] = {
    // Units of 600 alternate: front, rear, front, rear.
    {"Mode1Units", 1, 600, {2400, 1200}, {2400, 1200},
     {{0, 0, 600}, {0, 1200, 1800}, {1, 0, 600}}, {{0, 600, 1200}, {0, 1800, 2400}, {1, 600, 1200}}},
    // Mode 1 has no partial unit: a short last packet still alternates in units.
    {"Mode1ShortLast", 1, 600, {2400, 400}, {2400, 400},
     {{0, 0, 600}, {0, 1200, 1800}, {1, 0, 200}}, {{0, 600, 1200}, {0, 1800, 2400}, {1, 200, 400}}},
    // The last partial unit of 200 bytes a side: packed (mode 2) or after a padded front (3).
    {"Mode2PartialLast", 2, 600, {2400, 400}, {2400, 400},
     {{0, 0, 600}, {0, 1200, 1800}, {1, 0, 200}}, {{0, 600, 1200}, {0, 1800, 2400}, {1, 200, 400}}},
    {"Mode3PartialLast", 3, 600, {2400, 1200}, {2400, 400},
     {{0, 0, 600}, {0, 1200, 1800}, {1, 0, 200}}, {{0, 600, 1200}, {0, 1800, 2400}, {1, 600, 800}}},
    // A last packet of several whole units and a partial one.
    {"Mode3UnitsThenPartial", 3, 600, {3200}, {2800},
     {{0, 0, 600}, {0, 1200, 1800}, {0, 2400, 2600}}, {{0, 600, 1200}, {0, 1800, 2400}, {0, 3000, 3200}}},
};

class DeMux : public ::testing::TestWithParam<DeMuxCase> {};

TEST_P(DeMux, SplitsEachSideByteExact)
{
    const DeMuxCase& c = GetParam();
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pFront = job.Pipe();
    CExtPipe* pRear = job.Pipe();
    std::vector<std::vector<BYTE>> payloads;
    std::vector<Packet> stream;
    for (size_t i = 0; i < c.payloadSizes.size(); ++i) {
        payloads.push_back(Pattern(c.payloadSizes[i], static_cast<unsigned>(i * 31)));
        stream.push_back(ImagePacket(payloads.back(), i + 1 == c.payloadSizes.size(), c.effectiveSizes[i]));
    }
    // The page end, then a second page that starts again with whole units.
    stream.push_back(MarkPacket(PIPE_PACKET_EOP));
    payloads.push_back(Pattern(4 * c.dwUnit, 99));
    stream.push_back(ImagePacket(payloads.back(), true));
    stream.push_back(MarkPacket(PIPE_PACKET_EOP));
    stream.push_back(MarkPacket(PIPE_PACKET_RELEASE, true));
    WritePackets(pInput, stream);

    RunDeDuplex(&job.item, DeDuplexWiring{pInput, pFront, pRear, c.dwUnit, c.dwMode, false});

    std::vector<BYTE> front, rear;
    for (const Range& r : c.front) Append(front, Slice(payloads[r.nPacket], r.nFrom, r.nTo));
    for (const Range& r : c.rear) Append(rear, Slice(payloads[r.nPacket], r.nFrom, r.nTo));
    const std::vector<BYTE>& last = payloads.back();
    const DWORD u = c.dwUnit;
    Append(front, Slice(last, 0, u));
    Append(front, Slice(last, 2 * u, 3 * u));
    Append(rear, Slice(last, u, 2 * u));
    Append(rear, Slice(last, 3 * u, 4 * u));

    const std::vector<Packet> out = ReadPacketsToJobEnd(pFront);
    EXPECT_EQ(Types(out), Types(stream));
    for (size_t i = 0; i < c.payloadSizes.size(); ++i) {
        EXPECT_EQ(out[i].header.dwSize, c.effectiveSizes[i] / 2);
        EXPECT_EQ(out[i].header.dwEffectiveSize, c.effectiveSizes[i] / 2);
    }
    EXPECT_EQ(ImageBytes(out), front);
    EXPECT_EQ(static_cast<size_t>(pRear->DataSize()), rear.size());
    EXPECT_EQ(ReadBytes(pRear, rear.size()), rear);
    // Two pages passed from the input to the front output.
    EXPECT_EQ(pFront->PageCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeMux, ::testing::ValuesIn(kDeMuxCases),
                         [](const ::testing::TestParamInfo<DeMuxCase>& info) { return info.param.szName; });

TEST(DeMuxStream, StatusOnlyToFrontAndCancelDropsImageData)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pFront = job.Pipe();
    CExtPipe* pRear = job.Pipe();
    Packet status = ImagePacket({});
    status.header.lStatusLong = -2013;
    PageInformation info{};
    info.dwWidth = 77;
    const std::vector<Packet> stream = {
        ImagePacket(Pattern(1200), true), status, PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP),
        MarkPacket(PIPE_PACKET_RELEASE),
        // Cancelled from here: image data vanish, the marks still flow.
        ImagePacket(Pattern(1200), true), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)};
    WritePackets(pInput, stream);
    job.item.blCancel = 1;

    RunDeDuplex(&job.item, DeDuplexWiring{pInput, pFront, pRear, 600, 1, false});

    const std::vector<Packet> out = ReadPacketsToJobEnd(pFront);
    EXPECT_EQ(Types(out), (std::vector<DWORD>{0, 0, 6, 3, 4, 3, 4}));
    EXPECT_EQ(out[1].header.lStatusLong, -2013);
    EXPECT_EQ(DecodePageInformation(out[2].payload.data()).dwWidth, 77u);
    EXPECT_EQ(pRear->DataSize(), 600);
    EXPECT_EQ(pInput->DataSize(), 0);
}

TEST(DeMuxStream, PayloadShorterThanItsSizesKeepsBothSidesInStep)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pFront = job.Pipe();
    CExtPipe* pRear = job.Pipe();
    // 1000 bytes that claim 2400: each side still gets its 1200, the missing ones zero.
    const std::vector<BYTE> payload = Pattern(1000);
    WritePackets(pInput, {ImagePacket(payload, true, 2400), MarkPacket(PIPE_PACKET_EOP),
                          MarkPacket(PIPE_PACKET_RELEASE, true)});

    RunDeDuplex(&job.item, DeDuplexWiring{pInput, pFront, pRear, 600, 1, false});

    std::vector<BYTE> front = Slice(payload, 0, 600), rear = Slice(payload, 600, 1000);
    front.resize(1200, 0);
    rear.resize(1200, 0);
    const std::vector<Packet> out = ReadPacketsToJobEnd(pFront);
    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 3, 4}));
    EXPECT_EQ(out[0].payload, front);
    EXPECT_EQ(ReadBytes(pRear, static_cast<size_t>(pRear->DataSize())), rear);
}

TEST(DeMuxStream, UnknownLengthGrowsTheRearInsteadOfBlocking)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe(16 << 20, 16 << 20);
    CExtPipe* pFront = job.Pipe(16 << 20, 16 << 20);
    CExtPipe* pRear = job.Pipe(0, 0);  // the smallest ring: two blocks
    const DWORD dwUnit = 1 << 20;
    const std::vector<BYTE> payload = Pattern(12 * dwUnit);
    WritePackets(pInput, {ImagePacket(payload, true), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});

    // Nobody reads the rear until the run is over: a rear that cannot grow would block.
    RunDeDuplex(&job.item, DeDuplexWiring{pInput, pFront, pRear, dwUnit, 1, true});

    const std::vector<Packet> out = ReadPacketsToJobEnd(pFront);
    EXPECT_EQ(out[0].header.lStatusLong, 0);
    std::vector<BYTE> rear;
    for (DWORD i = 1; i < 12; i += 2) Append(rear, Slice(payload, i * dwUnit, (i + 1) * dwUnit));
    EXPECT_EQ(ReadBytes(pRear, rear.size()), rear);
}

// The combined IR+UV payload of lines of p pixels: byte 0 unused, byte 1 IR, byte 2 UV.
struct IRUVPage {
    std::vector<BYTE> combined, ir, uv;
};

IRUVPage MakeIRUVPage(DWORD dwPixels, DWORD dwLines)
{
    IRUVPage page;
    for (DWORD i = 0; i < dwPixels * dwLines; ++i) {
        const BYTE ir = static_cast<BYTE>(i * 3 + 1), uv = static_cast<BYTE>(200 - i);
        page.combined.insert(page.combined.end(), {0xEE, ir, uv});
        page.ir.push_back(ir);
        page.uv.push_back(uv);
    }
    return page;
}

TEST(IRUVSplitter, NormalPageThenIRAndUVPagesOfTheSheet)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pOutput = job.Pipe();
    CExtPipe* pIR = job.Pipe();
    CExtPipe* pUV = job.Pipe();
    const DWORD dwPixels = 10;
    const std::vector<BYTE> normal = Pattern(3 * dwPixels * 4);
    const IRUVPage iruv = MakeIRUVPage(dwPixels, 4);
    PageInformation info{};
    info.dwWidth = dwPixels;
    info.dwSize = 120;
    info.dwBytesPerLine = 30;
    info.dwScanMode = 128;
    // The first combined packet ends in the middle of a line: its sizes are still a third.
    const std::vector<BYTE> first = Slice(iruv.combined, 0, 45);
    const std::vector<BYTE> second = Slice(iruv.combined, 45, 120);
    WritePackets(pInput, {ImagePacket(normal, true), PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP),
                          MarkPacket(PIPE_PACKET_RELEASE), ImagePacket(first), ImagePacket(second, true),
                          PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});

    RunDeIRUV(&job.item, DeIRUVWiring{pInput, pOutput, pIR, pUV, 0x8000004, dwPixels, "test"});

    const std::vector<Packet> out = ReadPacketsToJobEnd(pOutput);
    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 6, 3, 4, 0, 0, 6, 3, 4, 0, 0, 6, 3, 4}));
    EXPECT_EQ(out[0].payload, normal);
    EXPECT_EQ(DecodePageInformation(out[1].payload.data()).dwScanMode, 128u);
    // IR page: each packet converts its own whole lines and leaves the rest of its third zero.
    EXPECT_EQ(out[4].header.dwSize, 15u);
    EXPECT_EQ(Slice(out[4].payload, 0, 10), Slice(iruv.ir, 0, 10));
    EXPECT_EQ(Slice(out[4].payload, 10, 15), std::vector<BYTE>(5, 0));
    EXPECT_EQ(out[5].header.dwSize, 25u);
    EXPECT_EQ(Slice(out[5].payload, 0, 20), Slice(iruv.ir, 15, 35));  // whole lines of this packet
    const PageInformation irInfo = DecodePageInformation(out[6].payload.data());
    EXPECT_EQ(irInfo.dwSize, 40u);
    EXPECT_EQ(irInfo.dwBytesPerLine, 10u);
    EXPECT_EQ(irInfo.dwScanMode, 1024u);
    EXPECT_EQ(out[8].header.bADFStatus, 1);
    EXPECT_EQ(out[8].header.blJobFinished, 0);
    // UV page, ending with the scanner's own release packet.
    EXPECT_EQ(Slice(out[9].payload, 0, 10), Slice(iruv.uv, 0, 10));
    EXPECT_EQ(Slice(out[10].payload, 0, 20), Slice(iruv.uv, 15, 35));
    EXPECT_EQ(DecodePageInformation(out[11].payload.data()).dwScanMode, 2048u);
    EXPECT_EQ(out[13].header.blJobFinished, 1);
    EXPECT_EQ(pIR->DataSize(), 0);
    EXPECT_EQ(pUV->DataSize(), 0);
}

TEST(IRUVSplitter, EveryPageIsIRUVInTheChannelModes)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pOutput = job.Pipe();
    const IRUVPage sheet1 = MakeIRUVPage(4, 2), sheet2 = MakeIRUVPage(4, 3);
    WritePackets(pInput, {ImagePacket(sheet1.combined, true), MarkPacket(PIPE_PACKET_EOP),
                          MarkPacket(PIPE_PACKET_RELEASE), ImagePacket(sheet2.combined, true),
                          MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});

    RunDeIRUV(&job.item, DeIRUVWiring{pInput, pOutput, job.Pipe(), job.Pipe(), 6, 4, "test"});

    const std::vector<Packet> out = ReadPacketsToJobEnd(pOutput);
    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 3, 4, 0, 3, 4, 0, 3, 4, 0, 3, 4}));
    EXPECT_EQ(out[0].payload, sheet1.ir);
    EXPECT_EQ(out[3].payload, sheet1.uv);
    EXPECT_EQ(out[6].payload, sheet2.ir);
    EXPECT_EQ(out[9].payload, sheet2.uv);
    EXPECT_EQ(out[2].header.blJobFinished, 0);
    EXPECT_EQ(out[5].header.blJobFinished, 0);
    EXPECT_EQ(out[8].header.blJobFinished, 0);
}

}  // namespace
