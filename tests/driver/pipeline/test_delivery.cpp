// The delivery thread over the read hand-over: pages from hand-filled read pipes reach
// the call-back byte for byte, in pieces of the block size, with their status lists.
#include <algorithm>
#include <thread>

#include "driver/pipeline/delivery/read_handover.h"
#include "driver/pipeline/delivery/status_list.h"
#include "driver/support/status_codes.h"
#include "tests/driver/pipeline/delivery_fixture.h"

namespace {

constexpr long long kEOP = -MOKU_END_OF_PAGE;
constexpr long long kEOF = QV_STATUS_END_OF_FILE;
constexpr long long kEOS = QV_STATUS_END_OF_SCAN;
constexpr long long kMultiFeed = -MOKU_MULTI_FEED;
constexpr long long kJam = -MOKU_PAPER_JAM;
constexpr long long kBlank = QV_STATUS_BLANK_PAGE;

using Codes = std::vector<long long>;

TEST(StatusList, OrderCombinedCodesAndSixPlaces)
{
    struct Case {
        long long llStatus, llMessage;
        int blEOP, blEOF, blEOS;
        Codes expected;
    };
    const Case cases[] = {
        {kJam, kMultiFeed, 1, 0, 0, {kJam, kMultiFeed, kEOP}},
        {QV_STATUS_EOP_MULTI_FEED, 0, 1, 0, 0, {kEOP, kMultiFeed, kEOP}},
        {0, QV_STATUS_EOP_BLANK_PAGE, 1, 1, 1, {kEOP, kBlank, kEOS, kEOF, kEOP}},
        // Seven candidates: the first six stay.
        {QV_STATUS_EOP_MULTI_FEED, QV_STATUS_EOP_MULTI_FEED, 1, 1, 1, {kEOP, kMultiFeed, kEOP, kMultiFeed, kEOS, kEOF}},
        {-60005, 0, 1, 0, 0, {kEOP}},
        {0, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        STATUSLIST_VER200 list;
        std::memset(&list, 0xA5, sizeof list);
        AnalyzeStatusToList(c.llStatus, c.llMessage, c.blEOP, c.blEOF, c.blEOS, &list);
        Codes got(list.Status, list.Status + 6);
        Codes want = c.expected;
        want.resize(6, 0);
        EXPECT_EQ(got, want) << "status " << c.llStatus << " message " << c.llMessage;
        EXPECT_EQ(list.Version, 200);
        EXPECT_EQ(list.Size, 88);
        for (long long llWord : list.lReserved) EXPECT_EQ(llWord, 0);
    }
}

class ReadHandover : public DeliveryFixture {};

TEST_F(ReadHandover, PaddingWritesWholePixelsOfTheBackgroundColour)
{
    struct Case {
        DWORD dwMode;
        BYTE bBits;
        std::vector<BYTE> expected;  // of a 10-byte pad over 0xEE
    };
    const BYTE c[3] = {10, 20, 30};
    const Case cases[] = {
        {4, 24, {10, 20, 30, 10, 20, 30, 10, 20, 30, 0xEE}},
        {4, 48, {10, 0, 20, 0, 30, 0, 0xEE, 0xEE, 0xEE, 0xEE}},
        {2, 16, {10, 0, 10, 0, 10, 0, 10, 0, 10, 0}},
        {2, 8, std::vector<BYTE>(10, 10)},
        {0, 1, std::vector<BYTE>(10, 10)},
    };
    for (const Case& k : cases) {
        Request(k.dwMode, k.bBits, 8, 8);
        std::vector<BYTE> buffer(10, 0xEE);
        EOPPadding(&item, buffer.data(), 10, c);
        EXPECT_EQ(buffer, k.expected) << "mode " << k.dwMode << " bits " << static_cast<int>(k.bBits);
    }
}

// Page-sized pads are filled in growing chunks: every whole pixel still carries the
// colour and the odd bytes past the last pixel are left alone, at any length.
TEST_F(ReadHandover, PaddingLongRunsMatchesPixelByPixel)
{
    const BYTE c[3] = {10, 20, 30};
    const struct {
        DWORD dwMode;
        BYTE bBits;
        std::vector<BYTE> pixel;
    } kinds[] = {{4, 24, {10, 20, 30}}, {4, 48, {10, 0, 20, 0, 30, 0}}, {2, 16, {10, 0}}};
    for (const auto& k : kinds) {
        for (DWORD dwLength : {DWORD{65537}, DWORD{131071 * 3 + 2}, DWORD{1000003}}) {
            Request(k.dwMode, k.bBits, 8, 8);
            std::vector<BYTE> expected(dwLength, 0xEE);
            const size_t nUnit = k.pixel.size();
            for (size_t i = 0; i + nUnit <= dwLength; i += nUnit) std::copy(k.pixel.begin(), k.pixel.end(), expected.begin() + i);
            std::vector<BYTE> buffer(dwLength, 0xEE);
            EOPPadding(&item, buffer.data(), dwLength, c);
            EXPECT_EQ(buffer, expected) << "bits " << static_cast<int>(k.bBits) << " length " << dwLength;
        }
    }
}

TEST_F(ReadHandover, EmptyFeederGivesAZeroRequestWithoutReading)
{
    Request(2, 8, 100, 10);
    Pipes(false, 0, 1000);
    Image(item.pFrontReadPipe, Bytes(1000, 1));
    StartPage(&item);
    item.bReadADFStatus = 0;
    std::vector<BYTE> buffer(1000, 0xEE);
    READSCAN_PARAM read{buffer.data(), nullptr, 1000, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr};
    EXPECT_EQ(ReadScanInternal(&item, &read), 1);
    EXPECT_EQ(read.dwEffectiveSize, 0u);
    EXPECT_EQ(buffer, std::vector<BYTE>(1000, 0));
    EXPECT_EQ(item.pFrontReadPipe->DataSize(), 1000 + kPacketHeaderSize);
}

class DeliveryThread : public DeliveryFixture {};

// A gray page in packets that do not line up with the blocks arrives whole, in blocks of
// whole lines, and only the last carries the end of page.
TEST_F(DeliveryThread, FixedLengthPageInBlocks)
{
    Request(2, 8, 100, 30);
    Pipes(false, 700, 3000);
    const std::vector<BYTE> page = Bytes(3000, 3);
    Image(item.pFrontReadPipe, {page.begin(), page.begin() + 1234});
    Image(item.pFrontReadPipe, {page.begin() + 1234, page.begin() + 2999});
    Image(item.pFrontReadPipe, {page.begin() + 2999, page.end()});
    Boundary(item.pFrontReadPipe);

    const std::vector<Delivery> pieces = RunPage();
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(Joined(pieces), page);
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].lLines, i < 4 ? 7 : 2);
        EXPECT_EQ(pieces[i].lPixels, 100);
        EXPECT_EQ(pieces[i].status, i < 4 ? Codes{} : Codes{kEOP});
    }
    EXPECT_EQ(item.dwImageHeight, 30u);
    EXPECT_EQ(item.dwImageSize, 3000u);
    EXPECT_EQ(item.dwImageScanMode, 0x10u);
}

// A fixed-length page that ends early is padded with the front background colour up to
// its length; the end of page waits for the delivery that reaches it. With block size 0
// the scanned bytes go out as one piece and the padding as the last. Filler that the
// transfer ending the side carries behind its image data is no page data, and the next
// page starts at its own first packet.
TEST_F(DeliveryThread, ShortFixedPageIsPaddedWithTheBackground)
{
    for (DWORD dwFiller : {0u, 2100u}) {
        for (DWORD dwBlock : {0u, 600u}) {
            SCOPED_TRACE(testing::Message() << "block " << dwBlock << ", filler " << dwFiller);
            TearDown();
            SetUp();
            Request(4, 24, 100, 10);
            Pipes(false, dwBlock, 3000);
            item.bPaddingValue[0] = 11;
            item.bPaddingValue[1] = 22;
            item.bPaddingValue[2] = 33;
            const std::vector<BYTE> data = Bytes(900, 5);
            Image(item.pFrontReadPipe, data, 0, dwFiller);
            Boundary(item.pFrontReadPipe);
            const std::vector<BYTE> next = Bytes(3000, 6);
            Image(item.pFrontReadPipe, next);
            Boundary(item.pFrontReadPipe);

            const std::vector<Delivery> pieces = RunPage();
            ASSERT_EQ(pieces.size(), dwBlock ? 5u : 2u);
            std::vector<BYTE> expected = data;
            while (expected.size() < 3000) expected.insert(expected.end(), {11, 22, 33});
            EXPECT_EQ(Joined(pieces), expected);
            for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i].status, Codes{});
            EXPECT_EQ(pieces.back().status, Codes{kEOP});
            EXPECT_EQ(item.dwImageHeight, 10u);
            EXPECT_EQ(Joined(RunPage()), next);
        }
    }
}

// An open-length page delivers what the scanner sent and ends where it says.
TEST_F(DeliveryThread, OpenLengthPageEndsAtTheScannersMark)
{
    Request(2, 8, 100, 50, 1, 0);
    Pipes(false, 1000, 1000);
    const std::vector<BYTE> data = Bytes(1500, 9);
    Image(item.pFrontReadPipe, data);
    Boundary(item.pFrontReadPipe, PIPE_PACKET_EOP, kBlank);

    const std::vector<Delivery> pieces = RunPage();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(Joined(pieces), data);
    EXPECT_EQ(pieces[0].status, Codes{});
    EXPECT_EQ(pieces[1].lLines, 5);
    EXPECT_EQ(pieces[1].status, (Codes{kBlank, kEOP}));
    EXPECT_EQ(item.dwImageHeight, 15u);
}

// An end of file ends one piece of a long page with -2038; the next QVStartScan goes on
// with the rest of the same page.
TEST_F(DeliveryThread, EndOfFileContinuesOnTheNextStart)
{
    Request(2, 8, 100, 20);
    Pipes(false, 0, 2000);
    const std::vector<BYTE> page = Bytes(2000, 11);
    Image(item.pFrontReadPipe, {page.begin(), page.begin() + 800});
    Boundary(item.pFrontReadPipe, PIPE_PACKET_EOF);
    Image(item.pFrontReadPipe, {page.begin() + 800, page.end()});
    Boundary(item.pFrontReadPipe);
    Release(item.pFrontReadPipe, 0, true);

    // With block size 0 the bytes go out as they lie in the pipe; the end of file that
    // follows them comes with a piece of its own.
    const std::vector<Delivery> first = RunPage();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].lLines, 8);
    EXPECT_EQ(first[0].status, Codes{});
    EXPECT_EQ(first[1].dwSize, 0u);
    EXPECT_EQ(first[1].status, Codes{kEOF});
    EXPECT_EQ(item.lEOFOffsetLine, 8);
    EXPECT_EQ(item.blPieceContinues, 1);
    EXPECT_EQ(EndPage(&item), 1);  // the page goes on: no pipe is read
    EXPECT_EQ(item.blScanning, 1u);

    const std::vector<Delivery> second = RunPage();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].status, Codes{kEOP});
    EXPECT_EQ(second[0].lLines, 12);
    std::vector<BYTE> all = Joined(first);
    const std::vector<BYTE> rest = Joined(second);
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_EQ(all, page);
    EXPECT_EQ(item.blPieceContinues, 0);
}

// With block size 0 a raw page goes to the call-back from where it lies in the pipe, in
// runs of whole lines; only a line that a pipe block's or a packet's end cuts in two
// passes through the delivery buffer, alone. Packets of any size, also of half lines, and
// a page far longer than a block arrive whole, and every piece is whole lines.
TEST_F(DeliveryThread, RawPageWithoutBlockSizeIsHandedOverInPlace)
{
    const DWORD dwLine = 3 * 1000;
    const DWORD dwLines = 2000;  // about 3 pipe blocks
    const struct {
        const char* name;
        size_t (*packet)(size_t pos);
    } packings[] = {
        {"lines", [](size_t pos) { return size_t{dwLine} * (1 + pos % 97); }},
        {"half lines", [](size_t) { return size_t{dwLine} * 3 / 2; }},
    };
    for (const auto& packing : packings) {
        SCOPED_TRACE(packing.name);
        TearDown();
        SetUp();
        Request(4, 24, 1000, dwLines);
        Pipes(false, 0, dwLine * dwLines);
        const std::vector<BYTE> page = Bytes(size_t{dwLine} * dwLines, 13);
        std::thread writer([&] {
            for (size_t pos = 0, n = 0; pos < page.size(); pos += n) {
                n = std::min(page.size() - pos, packing.packet(pos));
                Image(item.pFrontReadPipe, {page.begin() + pos, page.begin() + pos + n});
            }
            Boundary(item.pFrontReadPipe);
        });
        const std::vector<Delivery> pieces = RunPage();
        writer.join();
        EXPECT_EQ(Joined(pieces), page);
        size_t nInPlace = 0, nThroughBuffer = 0;
        for (const Delivery& d : pieces) {
            ASSERT_EQ(d.dwSize % dwLine, 0u);
            EXPECT_EQ(d.lLines, static_cast<long>(d.dwSize / dwLine));
            (d.blFromBuffer ? nThroughBuffer : nInPlace) += 1;
            if (d.blFromBuffer) {
                EXPECT_EQ(d.dwSize, dwLine);
            }
        }
        EXPECT_GT(nInPlace, nThroughBuffer);
        EXPECT_GE(nThroughBuffer, 1u) << "a line lies across a block's end";
        EXPECT_EQ(pieces.back().status, Codes{kEOP});
        EXPECT_EQ(item.dwImageHeight, dwLines);
        EXPECT_EQ(item.pFrontReadPipe->DataSize(), kPacketHeaderSize) << "only the page's end is left";
    }
}

// A status in the data goes out with the piece that holds it, and the page ends there.
TEST_F(DeliveryThread, StatusEndsThePageWithItsPiece)
{
    Request(2, 8, 100, 20);
    Pipes(false, 500, 2000);
    Image(item.pFrontReadPipe, Bytes(700, 1));
    Status(item.pFrontReadPipe, kJam);
    Boundary(item.pFrontReadPipe);
    Release(item.pFrontReadPipe, 1, true, kJam);

    const std::vector<Delivery> pieces = RunPage();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].status, Codes{});
    EXPECT_EQ(pieces[1].status, Codes{kJam});
    EXPECT_EQ(EndPage(&item), 0);
    EXPECT_EQ(item.lStatusCode, kJam);
    EXPECT_EQ(item.blScanning, 0u);
}

// Duplex sheet read as two pages with the sides in step (no rear headers): the rear page
// is as long as the front page. A front multifeed of style 1 is not reported on the
// front page but on the rear page, in the delivery at the same byte offset.
TEST_F(DeliveryThread, DuplexMultifeedTravelsToTheRearPage)
{
    Request(2, 8, 100, 10, 4);
    Pipes(true, 300, 1000);
    item.blDuplex = 1;
    scanner.SetDuplexMultiFeedStyle(1);
    const std::vector<BYTE> front = Bytes(1000, 1);
    const std::vector<BYTE> rear = Bytes(1000, 101);
    Image(item.pFrontReadPipe, {front.begin(), front.begin() + 400});
    Image(item.pFrontReadPipe, {front.begin() + 400, front.end()}, kMultiFeed);
    Boundary(item.pFrontReadPipe);
    Release(item.pFrontReadPipe, 1, false);
    item.pRearReadPipe->Write(1000, rear.data());

    const std::vector<Delivery> frontPieces = RunPage();
    EXPECT_EQ(Joined(frontPieces), front);
    for (const Delivery& d : frontPieces)
        for (long long llCode : d.status) EXPECT_NE(llCode, kMultiFeed);
    EXPECT_EQ(EndPage(&item), 1);
    EXPECT_EQ(item.dwPageState, 1u);
    EXPECT_EQ(item.blScanning, 1u);

    const std::vector<Delivery> rearPieces = RunPage();
    EXPECT_EQ(Joined(rearPieces), rear);
    // The front reported it in the packet that ends at byte 1000: the rear delivery that
    // reaches byte 1000 carries it.
    ASSERT_EQ(rearPieces.size(), 4u);
    EXPECT_EQ(rearPieces[3].status, (Codes{kMultiFeed, kEOP}));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(rearPieces[i].status, Codes{});
    EXPECT_EQ(EndPage(&item), 1);
    EXPECT_EQ(item.dwPageState, 0u);
}

// A pipe that ends inside a packet (a failed job closes its pipes keeping what they hold;
// a cancel drops it; the job's end closes them) leaves the page short: the caller gets
// the bytes that arrived and the status, never the rest of the buffer as page data nor
// an end of page.
TEST_F(DeliveryThread, PipeEndedInsideAPacketEndsThePageWithItsStatus)
{
    constexpr long long kNoMemory = -MOKU_ALLOCATE_MEMORY_FAILED;
    constexpr long long kReadAbort = -MOKU_READ_ABORT;
    enum class End { Failed, Closed, CancelledAfterFirstPiece };
    struct Case {
        End end;
        DWORD dwType;  // of the packet cut
        bool blRearSide;  // the sides read at once, the rear wanted and cut
    };
    std::vector<Case> cases;
    for (End end : {End::Failed, End::Closed, End::CancelledAfterFirstPiece}) {
        cases.push_back({end, PIPE_PACKET_IMAGE, false});
        if (end != End::CancelledAfterFirstPiece) cases.push_back({end, PIPE_PACKET_PAGE_INFO, false});
    }
    cases.push_back({End::Failed, PIPE_PACKET_IMAGE, true});
    cases.push_back({End::CancelledAfterFirstPiece, PIPE_PACKET_IMAGE, true});
    for (const Case& c : cases) {
        const DWORD dwWhole = c.dwType == PIPE_PACKET_IMAGE ? 3000 : kPageInfoSize;
        std::vector<DWORD> cuts = {0, 1, 599, 600, 1000, 2999};
        if (c.dwType == PIPE_PACKET_PAGE_INFO) cuts = {0, 1, kPageInfoSize - 1};
        if (c.end == End::CancelledAfterFirstPiece) cuts = {dwWhole};
        for (DWORD dwCut : cuts) {
            for (DWORD dwBlock : {0u, 600u}) {
                // With block size 0 the first piece is the whole packet: nothing left to cut.
                if (c.end == End::CancelledAfterFirstPiece && dwBlock == 0) continue;
                SCOPED_TRACE(testing::Message() << "end " << static_cast<int>(c.end) << ", packet type " << c.dwType
                                                << (c.blRearSide ? ", rear side" : "") << ", " << dwCut
                                                << " bytes arrived, block " << dwBlock);
                TearDown();
                SetUp();
                Request(2, 8, 100, 30);
                Pipes(c.blRearSide, dwBlock, 3000);
                CExtPipe* pCut = c.blRearSide ? item.pRearReadPipe : item.pFrontReadPipe;
                if (c.blRearSide) item.blDuplexInterleave = item.blSkipFrontPipe = 1;
                const std::vector<BYTE> page = Bytes(3000, 17);
                CExtPipe_PacketHeader header = MakePacketHeader(c.dwType, 1);
                header.dwSize = header.dwEffectiveSize = dwWhole;
                item.pFrontReadPipe->Write(kPacketHeaderSize, reinterpret_cast<const unsigned char*>(&header));
                if (c.blRearSide) item.pFrontReadPipe->Write(dwWhole, Bytes(dwWhole, 99).data());
                if (dwCut) pCut->Write(dwCut, page.data());
                long long llExpected = kNoMemory;
                if (c.end == End::Failed) pCut->Fail(static_cast<int32_t>(kNoMemory));
                if (c.end == End::Closed) {
                    pCut->Close();
                    llExpected = kReadAbort;
                }
                if (c.end == End::CancelledAfterFirstPiece)
                    onDelivery = [&](size_t n) {
                        if (n == 1) pCut->Cancel(static_cast<int32_t>(kNoMemory));
                    };

                const std::vector<Delivery> pieces = RunPage();
                onDelivery = nullptr;
                ASSERT_FALSE(pieces.empty());
                const std::vector<BYTE> got = Joined(pieces);
                const size_t nArrived = c.dwType == PIPE_PACKET_IMAGE ? dwCut : 0;
                EXPECT_LE(got.size(), nArrived) << "bytes that never arrived";
                const size_t nCompared = std::min(got.size(), page.size());
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + nCompared, page.begin())) << "bytes not the page's";
                for (const Delivery& d : pieces)
                    for (long long llCode : d.status) EXPECT_NE(llCode, kEOP) << "a page cut short ended whole";
                EXPECT_EQ(pieces.back().status, Codes{llExpected});
                EXPECT_EQ(item.lStatusCode, llExpected);
            }
        }
    }
}

// A call-back result of 1 stops the page at that piece; 2 also cancels the job.
TEST_F(DeliveryThread, CallBackStopsThePageOrCancelsTheJob)
{
    for (long lResult : {1L, 2L}) {
        SCOPED_TRACE(lResult);
        TearDown();
        SetUp();
        Request(2, 8, 100, 20);
        Pipes(false, 500, 2000);
        Image(item.pFrontReadPipe, Bytes(2000, 1));
        Boundary(item.pFrontReadPipe);
        Release(item.pFrontReadPipe, 1, true);
        results = {0, lResult};
        EXPECT_EQ(RunPage().size(), 2u);
        EXPECT_EQ(item.blCancel, lResult == 2 ? 1 : 0);
        // The page end takes the rest of the sheet out of the pipe.
        EndPage(&item);
        EXPECT_EQ(item.pFrontReadPipe->DataSize(), 0);
    }
}

}  // namespace
