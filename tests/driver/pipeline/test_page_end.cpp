// Page and job end: what EndPage decides from the packets that close a sheet, that
// EndJob ends and joins every started thread, and that a page stopped or cancelled by the
// call-back at any piece ends without a deadlock while the source still writes.
#include <atomic>

#include "driver/api/scan_control.h"
#include "driver/device/transport/io_object.h"
#include "driver/support/status_codes.h"
#include "tests/driver/pipeline/delivery_fixture.h"

namespace {

constexpr long kMultiFeed = -MOKU_MULTI_FEED;

class PageEnd : public DeliveryFixture {
protected:
    int ReleaseUnitCount()
    {
        int n = 0;
        for (const FakeExchange& e : io.exchanges) n += e.bCommand[0] == kOpcodeReleaseUnit;
        return n;
    }
    // A sheet of one image packet, its boundary and its release-unit packet.
    void Sheet(BYTE bADFStatus, bool blLast, long lStatus = 0, long lMessage = 0)
    {
        Image(item.pFrontReadPipe, Bytes(100, 1));
        Boundary(item.pFrontReadPipe);
        Release(item.pFrontReadPipe, bADFStatus, blLast, lStatus, lMessage);
    }
};

TEST_F(PageEnd, OneSidedSheetsDecideWhetherTheJobGoesOn)
{
    struct Case {
        const char* pszName;
        BYTE bADFStatus;
        DWORD dwJobPages;
        DWORD dwPage;
        long lMessage;
        DWORD blScanning;
        long lStopScanResult;
    };
    const Case cases[] = {
        {"feeder empty", 0, 0, 1, 0, 0, 0},
        {"paper left", 1, 0, 1, 0, 1, 0},
        {"job pages reached", 1, 3, 3, 0, 0, 0},
        {"multifeed message", 1, 0, 1, kMultiFeed, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        TearDown();
        SetUp();
        Request(2, 8, 100, 1);
        SCANPARAMETER_UNION parameter;
        scanner.GetAPScanParameter(&parameter);
        parameter.V200.JobPages = c.dwJobPages;
        scanner.SetAPScanParameter(&parameter);
        Pipes(false, 0, 100);
        Sheet(c.bADFStatus, false, 0, c.lMessage);
        StartPage(&item);
        item.dwPageCount = c.dwPage;
        EXPECT_EQ(EndPage(&item), 1);
        EXPECT_EQ(item.blScanning, c.blScanning);
        EXPECT_EQ(item.lStopScanResult, c.lStopScanResult);
        EXPECT_EQ(item.lMessageCode, c.lMessage);
        EXPECT_EQ(item.pFrontReadPipe->DataSize(), 0);
    }
}

// A duplex multifeed status at the front page's release: style 1 forwards it to the rear
// page; style 2 reports it on both (as a message on the front) and, with stop and eject,
// releases the unit at once.
TEST_F(PageEnd, DuplexMultifeedStatusByStyle)
{
    for (DWORD dwStyle : {1u, 2u}) {
        SCOPED_TRACE(dwStyle);
        TearDown();
        SetUp();
        Request(2, 8, 100, 1, 4);
        scanner.NewScanParameter.V200.ExtParam0 = 0x10;
        scanner.SetDuplexMultiFeedStyle(dwStyle);
        Pipes(true, 0, 100);
        item.blDuplex = 1;
        Sheet(1, false, kMultiFeed);
        StartPage(&item);
        item.dwPageCount = 1;
        EXPECT_EQ(EndPage(&item), 1);
        EXPECT_EQ(item.dwPageState, 1u);
        EXPECT_EQ(item.lStatusCode, dwStyle == 1 ? kMultiFeed : 0);
        EXPECT_EQ(item.lStopScanResult, dwStyle == 1 ? 0 : 1);
        EXPECT_EQ(ReleaseUnitCount(), dwStyle == 1 ? 0 : 1);

        StartPage(&item);
        item.dwPageCount = 2;
        EXPECT_EQ(EndPage(&item), 0);
        EXPECT_EQ(item.lStatusCode, kMultiFeed);
        EXPECT_EQ(item.dwPageState, 0u);
        EXPECT_EQ(item.blScanning, 0u);
    }
}

// A MICR packet's 104 bytes go into the record; nothing more is taken from the pipe.
TEST_F(PageEnd, MicrPacketIsKept)
{
    Request(2, 8, 100, 1);
    Pipes(false, 0, 100);
    CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_MICR, 1);
    header.dwSize = 104;
    std::vector<BYTE> payload = Bytes(104, 40);
    WritePacket(item.pFrontReadPipe, header, payload.data());
    Sheet(1, false);
    StartPage(&item);
    item.dwPageCount = 1;
    EXPECT_EQ(EndPage(&item), 1);
    EXPECT_EQ(std::vector<BYTE>(item.bMICRRecord, item.bMICRRecord + 24), std::vector<BYTE>(payload.begin(), payload.begin() + 24));
    EXPECT_EQ(std::vector<BYTE>(item.bMICRCharacters, item.bMICRCharacters + 80),
              std::vector<BYTE>(payload.begin() + 24, payload.end()));
    EXPECT_EQ(item.pFrontReadPipe->DataSize(), 0);
}

// A pipeline thread of the job: passes every packet on and ends after forwarding the
// release-unit packet that finishes the job.
struct Stage {
    CExtPipe* pIn;
    CExtPipe* pOut;
};

void* ForwardUntilJobEnd(void* pArgument)
{
    const Stage* pStage = static_cast<const Stage*>(pArgument);
    std::vector<BYTE> payload;
    for (;;) {
        CExtPipe_PacketHeader header;
        pStage->pIn->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(&header));
        payload.resize(header.dwSize);
        if (header.dwSize) pStage->pIn->Read(header.dwSize, payload.data());
        WritePacket(pStage->pOut, header, payload.data());
        if (header.dwType == PIPE_PACKET_RELEASE && header.blJobFinished) return nullptr;
    }
}

// A job whose I/O thread never started: the decode thread reads the I/O pipe and the
// encode thread reads the decode output; both still get their end packet and are joined,
// then every pipe goes and the unit is released.
TEST_F(PageEnd, JobEndWithoutSourceEndsEveryStartedThread)
{
    Request(2, 8, 100, 1);
    CExtPipe* pIO = AddPipe();
    CExtPipe* pDecoded = AddPipe();
    CExtPipe* pRead = AddPipe();
    item.pFrontIOPipe = pIO;
    item.pFrontReadPipe = pRead;
    Stage decode{pIO, pDecoded};
    Stage encode{pDecoded, pRead};
    ASSERT_TRUE(CreateQvThread(&item.hJpegDecodeThread, ForwardUntilJobEnd, &decode, nullptr));
    ASSERT_TRUE(CreateQvThread(&item.hJpegEncodeThread, ForwardUntilJobEnd, &encode, nullptr));
    item.pAPBuffer = new BYTE[16];

    EXPECT_EQ(EndJob(&item), 1);
    EXPECT_FALSE(IsValidQvThread(item.hJpegDecodeThread));
    EXPECT_FALSE(IsValidQvThread(item.hJpegEncodeThread));
    for (CExtPipe* pPipe : item.pPipes) EXPECT_EQ(pPipe, nullptr);
    EXPECT_EQ(item.pFrontReadPipe, nullptr);
    EXPECT_EQ(item.pAPBuffer, nullptr);
    EXPECT_EQ(item.blJobStarted, 0u);
    EXPECT_EQ(ReleaseUnitCount(), 1);
}

// Stands in for the I/O thread: writes sheets of one page each in packets, reads the
// cancel flag after every packet, and ends every job with the finishing release unit.
struct Source {
    CScannerManagerScannerItem* pItem;
    int nSheets;
    DWORD dwPageBytes;
    DWORD dwPacket;
};

void* WriteSheets(void* pArgument)
{
    const Source* pSource = static_cast<const Source*>(pArgument);
    CScannerManagerScannerItem* pItem = pSource->pItem;
    CExtPipe* pPipe = pItem->pFrontIOPipe;
    std::vector<BYTE> packet(pSource->dwPacket, 0x5A);
    for (int nSheet = 1; nSheet <= pSource->nSheets; ++nSheet) {
        bool blCancelled = false;
        for (DWORD dwDone = 0; dwDone < pSource->dwPageBytes && !blCancelled; dwDone += pSource->dwPacket) {
            CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
            header.dwSize = header.dwEffectiveSize = pSource->dwPacket;
            WritePacket(pPipe, header, packet.data());
            EnterQvCriticalSection(&pItem->csCancel);
            blCancelled = pItem->blCancel;
            LeaveQvCriticalSection(&pItem->csCancel);
        }
        const bool blLast = blCancelled || nSheet == pSource->nSheets;
        if (blCancelled) {
            CExtPipe_PacketHeader status = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
            status.lStatusLong = -MOKU_READ_ABORT;
            WritePacket(pPipe, status, nullptr);
        }
        WritePacket(pPipe, MakePacketHeader(PIPE_PACKET_EOP, 1), nullptr);
        pPipe->IncreasePageCount();
        CExtPipe_PacketHeader release = MakePacketHeader(PIPE_PACKET_RELEASE, blLast ? 0 : 1);
        release.blJobFinished = blLast;
        WritePacket(pPipe, release, nullptr);
        if (blLast) break;
    }
    return nullptr;
}

// The call-back stops (1) or cancels (2) at one piece of one page while the source keeps
// writing more than the pipe holds; the scan control steps still end every page and the
// job.
TEST_F(PageEnd, StopOrCancelAtAnyPieceNeverDeadlocks)
{
    constexpr DWORD kPage = 3 * 1024 * 1024;
    constexpr int kSheets = 4;
    for (long lResult : {1L, 2L}) {
        for (int nStopPiece : {1, 2, 5, 9}) {
            SCOPED_TRACE(testing::Message() << "result " << lResult << " piece " << nStopPiece);
            TearDown();
            SetUp();
            Request(2, 8, 1024, kPage / 1024);
            Pipes(false, 512 * 1024, 512 * 1024);
            item.pFrontIOPipe = item.pFrontReadPipe;
            Source source{&item, kSheets, kPage, 256 * 1024};
            ASSERT_TRUE(CreateQvThread(&item.hIOThread, WriteSheets, &source, nullptr));
            results.assign(64, 0);
            results[nStopPiece - 1] = lResult;
            int nPages = 0;
            while (item.blScanning && nPages < 2 * kSheets) {
                deliveries.clear();
                StartPage(&item);
                ++item.dwPageCount;
                ++nPages;
                item.blStopAPRead = 0;
                ASSERT_TRUE(CreateQvThread(&item.hAPReadThread, APReadThread, &item, nullptr));
                WaitQvThread(item.hAPReadThread);
                DestroyQvThread(&item.hAPReadThread);
                results.erase(results.begin(), results.begin() + std::min(results.size(), deliveries.size()));
                EndPage(&item);
                if (!item.blScanning) EndJob(&item);
            }
            EXPECT_EQ(item.blScanning, 0u);
            EXPECT_FALSE(IsValidQvThread(item.hIOThread));
            EXPECT_EQ(nPages, lResult == 2 ? 1 + (nStopPiece - 1) / 6 : kSheets);
        }
    }
}

}  // namespace
