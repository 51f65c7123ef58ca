// The image-process thread's loops: chains run per side and page, processed page
// information, pages sent in pieces, the padding of the shorter duplex side, chain
// failures, and the visible, IR and UV pages of a sheet in turn.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver/device/models/scanner.h"
#include "driver/pipeline/image_threads/image_process_thread.h"
#include "driver/job/thread_plan.h"
#include "driver/pipeline/stages/image_process.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/support/qv_thread.h"
#include "tests/driver/pipeline/packet_fixture.h"

namespace {

// A chain that keeps the first dwKeep bytes of lines of dwLine bytes, after dropping the
// first dwTopLines lines of every page.
class LineChain {
public:
    LineChain(DWORD dwLine, DWORD dwKeep, DWORD dwTopLines = 0)
    {
        cut = CImageProcess_Parameter_CutImage{0, 0, dwLine, 0, 0, dwTopLines};
        width = CImageProcess_Parameter_ModifyWidth{dwLine, dwKeep, 0};
        const CImageProcess_InitializeParameter list[] = {{IMAGE_PROCESS_CUT_IMAGE, &cut},
                                                          {IMAGE_PROCESS_MODIFY_WIDTH, &width}};
        EXPECT_TRUE(chain.Initialize(2, list));
    }
    CImageProcess_Parameter_CutImage cut;
    CImageProcess_Parameter_ModifyWidth width;
    CImageProcess chain;
};

// The first dwKeep bytes of every line of dwLine bytes, from line dwFirst on.
std::vector<BYTE> KeptBytes(const std::vector<BYTE>& lines, DWORD dwLine, DWORD dwKeep, DWORD dwFirst = 0)
{
    std::vector<BYTE> kept;
    for (size_t n = dwFirst * dwLine; n + dwLine <= lines.size(); n += dwLine)
        Append(kept, Slice(lines, n, n + dwKeep));
    return kept;
}

SCANPARAMETER_VER200 Geometry(DWORD dwMode, BYTE bBits, DWORD dwPixels, DWORD dwBytesPerLine)
{
    SCANPARAMETER_VER200 p{};
    p.ScanMode = dwMode;
    p.BitsPerPixel = bBits;
    p.PixelNum = dwPixels;
    p.BytesPerLine = dwBytesPerLine;
    return p;
}

ImageProcessWiring Wiring(CExtPipe* pFrontIn, CExtPipe* pFrontOut, CImageProcess* pFront,
                          const SCANPARAMETER_VER200& application)
{
    ImageProcessWiring wiring{};
    wiring.pFrontInput = pFrontIn;
    wiring.pFrontOutput = pFrontOut;
    wiring.pFrontChain = pFront;
    wiring.dwTransferSize = 5;
    wiring.application = application;
    wiring.szDumpName = "test";
    return wiring;
}

PageInformation Info(const Packet& packet)
{
    return DecodePageInformation(packet.payload.data());
}

TEST(ImageProcessThread, SimplexChainRunsInTheThreadAndDescribesEachPage)
{
    PipeJob job;
    // Small pipes: the writer, the thread and the reader take turns.
    CExtPipe* pInput = job.Pipe(0, 0);
    CExtPipe* pOutput = job.Pipe(0, 0);
    LineChain chain(8, 6, 1);
    CScanner scanner;
    SCANPARAMETER_UNION application;
    application.V200 = Geometry(2, 8, 6, 6);
    scanner.SetAPScanParameter(&application);
    job.item.pScanner = &scanner;
    job.item.pFrontIOPipe = pInput;
    job.item.pFrontReadPipe = pOutput;
    WireThreadPipes(&job.item, kPlanImageProcess);
    job.item.pImageProcessFront = &chain.chain;

    QV_THREAD hThread;
    ASSERT_TRUE(CreateQvThread(&hThread, ImageProcesingThread, &job.item, nullptr));
    const std::vector<BYTE> page1 = Pattern(8 * 5000), page2 = Pattern(8 * 3, 5);
    PageInformation info{};
    info.dwScanMode = 16;
    WritePackets(pInput, {ImagePacket(Slice(page1, 0, 8 * 2000)), ImagePacket(Slice(page1, 8 * 2000, 8 * 5000), true),
                          PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE),
                          ImagePacket(page2, true), PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP),
                          MarkPacket(PIPE_PACKET_RELEASE, true)});
    const std::vector<Packet> out = ReadPacketsToJobEnd(pOutput);
    EXPECT_TRUE(WaitQvThread(hThread));
    job.item.pScanner = nullptr;

    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 0, 6, 3, 4, 0, 6, 3, 4}));
    std::vector<BYTE> first = out[0].payload;
    EXPECT_EQ(Append(first, out[1].payload), KeptBytes(page1, 8, 6, 1));
    // Each page starts the chain again: the top line is cut from the second page too.
    EXPECT_EQ(out[5].payload, KeptBytes(page2, 8, 6, 1));
    const PageInformation info1 = Info(out[2]), info2 = Info(out[6]);
    EXPECT_EQ(info1.dwWidth, 6u);
    EXPECT_EQ(info1.dwBytesPerLine, 6u);
    EXPECT_EQ(info1.dwHeight, 4999u);
    EXPECT_EQ(info1.dwSize, 4999u * 6);
    EXPECT_EQ(info1.dwScanMode, 16u);
    EXPECT_EQ(info2.dwHeight, 2u);
    EXPECT_EQ(info2.dwSize, 12u);
}

TEST(ImageProcessThread, ChainFailureSendsItsStatusOnceAndDropsTheRest)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pOutput = job.Pipe();
    // A chain with a stage id the table lacks refuses to process.
    const CImageProcess_Parameter_Pixel record{8};
    const CImageProcess_InitializeParameter list[] = {{24, &record}};
    CImageProcess broken;
    EXPECT_FALSE(broken.Initialize(1, list));
    PageInformation info{};
    WritePackets(pInput, {ImagePacket(Pattern(16)), ImagePacket(Pattern(16), true), PageInfoPacket(info),
                          MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE), ImagePacket(Pattern(16), true),
                          PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});

    ImageProcessingThread_Simplex(&job.item, Wiring(pInput, pOutput, &broken, Geometry(2, 8, 8, 8)));

    const std::vector<Packet> out = ReadPacketsToJobEnd(pOutput);
    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 6, 3, 4, 6, 3, 4}));
    EXPECT_EQ(out[0].header.dwSize, 0u);
    EXPECT_EQ(out[0].header.lStatusLong, -2005);
    EXPECT_EQ(Info(out[1]).dwSize, 0u);
    EXPECT_EQ(pInput->DataSize(), 0);
}

struct DuplexPadCase {
    const char* szName;
    DWORD dwFrontTop;  // lines each chain cuts from the top of a page
    DWORD dwRearTop;
};

class DuplexPadding : public ::testing::TestWithParam<DuplexPadCase> {};

TEST_P(DuplexPadding, ShorterSideIsPaddedWithZeros)
{
    const DuplexPadCase& c = GetParam();
    PipeJob job;
    CExtPipe* pFrontIn = job.Pipe();
    CExtPipe* pRearIn = job.Pipe();
    CExtPipe* pFrontOut = job.Pipe();
    CExtPipe* pRearOut = job.Pipe();
    LineChain front(4, 4, c.dwFrontTop), rear(4, 4, c.dwRearTop);
    const std::vector<BYTE> frontPage = Pattern(40, 1), rearPage = Pattern(40, 2);
    PageInformation info{};
    // Headers travel with the front; the rear pipe holds the rear data beside them.
    WritePackets(pFrontIn, {ImagePacket(Slice(frontPage, 0, 20)), ImagePacket(Slice(frontPage, 20, 40), true),
                            PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});
    pRearIn->Write(40, rearPage.data());
    ImageProcessWiring wiring = Wiring(pFrontIn, pFrontOut, &front.chain, Geometry(2, 8, 4, 4));
    wiring.pRearInput = pRearIn;
    wiring.pRearOutput = pRearOut;
    wiring.pRearChain = &rear.chain;

    ImageProcessingThread_Duplex(&job.item, wiring);

    const std::vector<Packet> out = ReadPacketsToJobEnd(pFrontOut);
    ASSERT_EQ(Types(out), (std::vector<DWORD>{0, 0, 6, 3, 4}));
    const DWORD dwLines = 10 - std::min(c.dwFrontTop, c.dwRearTop);
    std::vector<BYTE> expectedFront = KeptBytes(frontPage, 4, 4, c.dwFrontTop);
    std::vector<BYTE> expectedRear = KeptBytes(rearPage, 4, 4, c.dwRearTop);
    expectedFront.resize(4 * dwLines, 0);
    expectedRear.resize(4 * dwLines, 0);
    EXPECT_EQ(ImageBytes(out), expectedFront);
    EXPECT_EQ(ReadBytes(pRearOut, static_cast<size_t>(pRearOut->DataSize())), expectedRear);
    EXPECT_EQ(Info(out[2]).dwHeight, 0u);
    EXPECT_EQ(Info(out[2]).dwScanMode, 16u);
}

INSTANTIATE_TEST_SUITE_P(Sides, DuplexPadding,
                         ::testing::Values(DuplexPadCase{"RearShorter", 0, 3}, DuplexPadCase{"FrontShorter", 3, 0},
                                           DuplexPadCase{"SameLength", 2, 2}),
                         [](const ::testing::TestParamInfo<DuplexPadCase>& info) { return info.param.szName; });

// Sides that come in pipes of their own, a page after the other: decoded from the
// scanner's JPEG, or sent apart by the scanner in the EOF and ZA310 styles. Each page runs
// through its side's chain, without the filler that the transfer ending a side carries
// behind its image data.
struct SidesApartCase {
    const char* szName;
    BYTE blJpegDecode;
    DWORD blEOFStyle;
    BYTE blEOFStyleRear;
};

class SidesApart : public ::testing::TestWithParam<SidesApartCase> {};

TEST_P(SidesApart, PagesAlternateBetweenTheSides)
{
    const SidesApartCase& c = GetParam();
    PipeJob job;
    CExtPipe* pFrontIn = job.Pipe();
    CExtPipe* pRearIn = job.Pipe();
    CExtPipe* pFrontOut = job.Pipe();
    CExtPipe* pRearOut = job.Pipe();
    LineChain front(4, 2), rear(4, 2, 1);
    CScanner scanner;
    SCANPARAMETER_UNION application;
    application.V200 = Geometry(2, 8, 2, 2);
    scanner.SetAPScanParameter(&application);
    scanner.NewScanParameter.V200.ScanMethod = 4;
    job.item.pScanner = &scanner;
    job.item.blDuplex = 1;
    job.item.blJpegDecode = c.blJpegDecode;
    job.item.blEOFStyle = c.blEOFStyle;
    job.item.blEOFStyleRear = c.blEOFStyleRear;
    job.item.pFrontIOPipe = pFrontIn;
    job.item.pRearIOPipe = pRearIn;
    job.item.pFrontReadPipe = pFrontOut;
    job.item.pRearReadPipe = pRearOut;
    WireThreadPipes(&job.item, kPlanImageProcess | kPlanDuplex);
    job.item.pImageProcessFront = &front.chain;
    job.item.pImageProcessRear = &rear.chain;
    const std::vector<BYTE> frontPage = Pattern(24, 1), rearPage = Pattern(32, 2), filler(12, 0);
    std::vector<BYTE> frontLast = Slice(frontPage, 16, 24), rearLast = Slice(rearPage, 16, 32);
    PageInformation info{};
    WritePackets(pFrontIn, {ImagePacket(Slice(frontPage, 0, 16)), ImagePacket(Append(frontLast, filler), true, 8),
                            PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});
    WritePackets(pRearIn, {ImagePacket(Slice(rearPage, 0, 16)), ImagePacket(Append(rearLast, filler), true, 16),
                           PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP), MarkPacket(PIPE_PACKET_RELEASE, true)});

    QV_THREAD hThread;
    ASSERT_TRUE(CreateQvThread(&hThread, ImageProcesingThread, &job.item, nullptr));
    EXPECT_TRUE(WaitQvThread(hThread));
    job.item.pScanner = nullptr;

    const std::vector<Packet> frontOut = ReadHeldPackets(pFrontOut);
    const std::vector<Packet> rearOut = ReadHeldPackets(pRearOut);
    ASSERT_EQ(Types(frontOut), (std::vector<DWORD>{0, 0, 6, 3, 4}));
    ASSERT_EQ(Types(rearOut), (std::vector<DWORD>{0, 0, 6, 3, 4}));
    std::vector<BYTE> frontImage = frontOut[0].payload, rearImage = rearOut[0].payload;
    EXPECT_EQ(Append(frontImage, frontOut[1].payload), KeptBytes(frontPage, 4, 2));
    EXPECT_EQ(Append(rearImage, rearOut[1].payload), KeptBytes(rearPage, 4, 2, 1));
    EXPECT_EQ(frontOut[1].header.dwEffectiveSize, frontOut[1].header.dwSize);
    EXPECT_EQ(Info(frontOut[2]).dwHeight, 6u);
    EXPECT_EQ(Info(rearOut[2]).dwHeight, 7u);
    EXPECT_EQ(rearOut[4].header.blJobFinished, 1);
}

INSTANTIATE_TEST_SUITE_P(Styles, SidesApart,
                         ::testing::Values(SidesApartCase{"DecodedJpeg", 1, 0, 0}, SidesApartCase{"EOF", 0, 1, 0},
                                           SidesApartCase{"ZA310", 0, 0, 1}),
                         [](const ::testing::TestParamInfo<SidesApartCase>& info) { return info.param.szName; });

// Pages sent in pieces, each piece ended by an end-of-file mark, through every loop of the
// thread: the chain runs over a page's pieces as over the page sent whole (it cuts the top
// line of a page once), and starts again at the next page.
enum class PieceLoop { kSimplex, kRearBeside, kSidesApart, kIRUV };

struct PieceCase {
    const char* szName;
    PieceLoop loop;
};

constexpr DWORD kPieceLineBytes = 4;

// One side's pages as the I/O thread sends them: pieces of dwPieceLines lines, each with
// its page information and an end-of-file mark, the last with end of page; a sheet a page.
std::vector<Packet> PagesInPieces(const std::vector<std::vector<BYTE>>& pages, DWORD dwPieceLines)
{
    std::vector<Packet> stream;
    const PageInformation info{};
    const size_t step = size_t{dwPieceLines} * kPieceLineBytes;
    for (const std::vector<BYTE>& page : pages) {
        for (size_t at = 0; at < page.size(); at += step) {
            const size_t end = std::min(page.size(), at + step);
            stream.push_back(ImagePacket(Slice(page, at, end), true));
            stream.push_back(PageInfoPacket(info));
            stream.push_back(MarkPacket(end == page.size() ? PIPE_PACKET_EOP : PIPE_PACKET_EOF));
        }
        stream.push_back(MarkPacket(PIPE_PACKET_RELEASE));
    }
    stream.back().header.blJobFinished = 1;
    return stream;
}

// The image bytes of each sheet of a stream.
std::vector<std::vector<BYTE>> SheetImages(const std::vector<Packet>& packets)
{
    std::vector<std::vector<BYTE>> sheets(1);
    for (const Packet& packet : packets) {
        if (packet.header.dwType == PIPE_PACKET_IMAGE) Append(sheets.back(), packet.payload);
        if (packet.header.dwType == PIPE_PACKET_RELEASE) sheets.emplace_back();
    }
    sheets.pop_back();
    return sheets;
}

class PiecedPages : public ::testing::TestWithParam<PieceCase> {};

TEST_P(PiecedPages, ChainRunsOverThePiecesAsOverTheWholePage)
{
    const PieceLoop loop = GetParam().loop;
    const std::vector<std::vector<BYTE>> front = {Pattern(8 * kPieceLineBytes, 1), Pattern(5 * kPieceLineBytes, 2)};
    const std::vector<std::vector<BYTE>> rear = {Pattern(8 * kPieceLineBytes, 3), Pattern(5 * kPieceLineBytes, 4)};
    std::vector<std::vector<BYTE>> frontKept, rearKept;
    for (const std::vector<BYTE>& page : front) frontKept.push_back(KeptBytes(page, kPieceLineBytes, 2, 1));
    for (const std::vector<BYTE>& page : rear) rearKept.push_back(KeptBytes(page, kPieceLineBytes, 2, 1));
    // Single lines, pieces across lines unevenly, pieces that divide the page, the page whole.
    for (DWORD dwPieceLines : {1u, 3u, 4u, 8u}) {
        SCOPED_TRACE(testing::Message() << dwPieceLines << " lines a piece");
        PipeJob job;
        CExtPipe* pFrontIn = job.Pipe();
        CExtPipe* pRearIn = job.Pipe();
        CExtPipe* pFrontOut = job.Pipe();
        CExtPipe* pRearOut = job.Pipe();
        LineChain frontChain(kPieceLineBytes, 2, 1), rearChain(kPieceLineBytes, 2, 1);
        ImageProcessWiring wiring = Wiring(pFrontIn, pFrontOut, &frontChain.chain, Geometry(2, 8, 2, 2));
        wiring.pRearInput = pRearIn;
        wiring.pRearOutput = pRearOut;
        wiring.pRearChain = &rearChain.chain;
        WritePackets(pFrontIn, PagesInPieces(front, dwPieceLines));
        switch (loop) {
        case PieceLoop::kSimplex:
            ImageProcessingThread_Simplex(&job.item, wiring);
            break;
        case PieceLoop::kRearBeside:
            for (const std::vector<BYTE>& page : rear) pRearIn->Write(static_cast<unsigned>(page.size()), page.data());
            ImageProcessingThread_Duplex(&job.item, wiring);
            break;
        case PieceLoop::kSidesApart:
            WritePackets(pRearIn, PagesInPieces(rear, dwPieceLines));
            wiring.wDeviceScanMethod = 4;
            ImageProcessingThread_Duplex_JpegDecode(&job.item, wiring);
            break;
        case PieceLoop::kIRUV:
            // The visible page through the front chain, then its IR page through the IR/UV chain.
            wiring.application.ScanMode = 0x8000002;
            wiring.pIRUVChain = &rearChain.chain;
            ImageProcessingThread_SimplexWithIRUV(&job.item, wiring);
            break;
        }
        EXPECT_EQ(SheetImages(ReadPacketsToJobEnd(pFrontOut)), frontKept);
        if (loop == PieceLoop::kRearBeside) {
            std::vector<BYTE> rearBytes;
            for (const std::vector<BYTE>& page : rearKept) Append(rearBytes, page);
            EXPECT_EQ(ReadBytes(pRearOut, static_cast<size_t>(pRearOut->DataSize())), rearBytes);
        }
        if (loop == PieceLoop::kSidesApart) {
            EXPECT_EQ(SheetImages(ReadPacketsToJobEnd(pRearOut)), rearKept);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, PiecedPages,
                         ::testing::Values(PieceCase{"Simplex", PieceLoop::kSimplex},
                                           PieceCase{"RearBesideFrontHeaders", PieceLoop::kRearBeside},
                                           PieceCase{"SidesApart", PieceLoop::kSidesApart},
                                           PieceCase{"IRUV", PieceLoop::kIRUV}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return info.param.szName; });

// Sheets of a visible page, its IR page and its UV page: the visible pages go through the
// front chain, the IR and UV pages through the IR/UV chain, sheet after sheet.
TEST(ImageProcessThread, IRUVPagesTakeTheirChainsSheetAfterSheet)
{
    PipeJob job;
    CExtPipe* pInput = job.Pipe();
    CExtPipe* pOutput = job.Pipe();
    LineChain visible(12, 4), channel(4, 2);
    PageInformation info{};
    std::vector<Packet> stream;
    std::vector<std::vector<BYTE>> pages;
    for (int sheet = 0; sheet < 2; ++sheet) {
        for (DWORD dwLine : {12u, 4u, 4u}) {
            pages.push_back(Pattern(dwLine * 3, static_cast<unsigned>(pages.size())));
            for (const Packet& p : {ImagePacket(pages.back(), true), PageInfoPacket(info), MarkPacket(PIPE_PACKET_EOP),
                                    MarkPacket(PIPE_PACKET_RELEASE)})
                stream.push_back(p);
        }
    }
    stream.back().header.blJobFinished = 1;
    WritePackets(pInput, stream);
    ImageProcessWiring wiring = Wiring(pInput, pOutput, &visible.chain, Geometry(0x8000002, 8, 4, 4));
    wiring.pIRUVChain = &channel.chain;

    ImageProcessingThread_SimplexWithIRUV(&job.item, wiring);

    const std::vector<Packet> out = ReadPacketsToJobEnd(pOutput);
    ASSERT_EQ(out.size(), stream.size());
    for (size_t page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        const bool blVisible = page % 3 == 0;
        const Packet& image = out[4 * page];
        EXPECT_EQ(image.payload, blVisible ? KeptBytes(pages[page], 12, 4) : KeptBytes(pages[page], 4, 2));
        const PageInformation described = Info(out[4 * page + 1]);
        EXPECT_EQ(described.dwSize, image.payload.size());
        EXPECT_EQ(described.dwHeight, image.payload.size() / 4);
        EXPECT_EQ(described.dwScanMode, 1024u);
    }
}

}  // namespace
