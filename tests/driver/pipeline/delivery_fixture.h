// A job context with a base-class scanner, a scripted I/O object and read pipes that the
// test fills by hand, for the read hand-over, the delivery thread and the page and job
// end. The delivery thread's body runs on the test thread unless a test starts it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/pipe/packet_header.h"
#include "tests/driver/device/fake_io.h"

// One call of the image call-back as the caller saw it.
struct Delivery {
    bool blData;  // ptr was not null
    std::vector<BYTE> bytes;
    DWORD dwSize;
    long lLines;
    long lPixels;
    std::vector<long long> status;  // the list's entries in use
    bool blFromBuffer;              // ptr was the delivery buffer, not a place in a pipe
};

class DeliveryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InternalInitializeItem(&item);
        item.dwPipeMemoryUsageDivider = 2;
        item.llPipeDiskModeHardLimit = 128LL << 20;
        item.pScanner = &scanner;
        item.pIoObject = &io;
        item.pImageBackFunc = &Record;
        item.dwCallerID = 7;
        item.pHDevice = &hDevice;
        item.bADFStatus = 1;
        item.blJobStarted = 1;
        item.blScanning = 1;
        pCurrent = this;
    }

    void TearDown() override
    {
        // Pipes still listed belong to the test (EndJob clears the list when it ran).
        for (CExtPipe*& pPipe : item.pPipes) {
            delete pPipe;
            pPipe = nullptr;
        }
        delete[] item.pAPBuffer;
        item.pAPBuffer = nullptr;
        item.pIoObject = nullptr;
        InternalDeleteItem(&item);
        pCurrent = nullptr;
    }

    // The application's request (the device side gets the same); mode, bits per pixel,
    // pixels and lines; bytes per line follow.
    void Request(DWORD dwMode, BYTE bBits, DWORD dwPixels, DWORD dwLines, WORD wMethod = 1, WORD wCtrl = 2)
    {
        SCANPARAMETER_UNION parameter;
        std::memset(&parameter, 0, sizeof parameter);
        parameter.V200.Version = 200;
        parameter.V200.Size = sizeof parameter.V200;
        parameter.V200.ScanMode = dwMode;
        parameter.V200.BitsPerPixel = bBits;
        parameter.V200.PixelNum = dwPixels;
        parameter.V200.LineNum = dwLines;
        parameter.V200.BytesPerLine = dwPixels * bBits / 8;
        parameter.V200.ScanMethod = wMethod;
        parameter.V200.CtrlMode = wCtrl;
        parameter.V200.XRes = parameter.V200.YRes = 300;
        scanner.SetAPScanParameter(&parameter);
        scanner.NewScanParameter = parameter;
        item.blPageLengthOpen = !(wCtrl & 2);
    }

    DWORD BytesPerLine()
    {
        SCANPARAMETER_UNION parameter;
        scanner.GetAPScanParameter(&parameter);
        return parameter.V200.BytesPerLine;
    }

    CExtPipe* AddPipe(long long llMaximum = 0)
    {
        CExtPipe* pPipe = new CExtPipe(&item, 0, llMaximum);
        for (CExtPipe*& pSlot : item.pPipes)
            if (!pSlot) {
                pSlot = pPipe;
                break;
            }
        return pPipe;
    }

    // Front read pipe (and a rear one for duplex) and a delivery buffer of a block size.
    void Pipes(bool blRear, DWORD dwBlock, DWORD dwBufferSize)
    {
        item.pFrontReadPipe = AddPipe();
        if (blRear) item.pRearReadPipe = AddPipe();
        item.dwAPBufferSize = dwBlock;
        item.pAPBuffer = new BYTE[dwBufferSize];
    }

    // dwFiller: bytes of filler behind the image data, as a transfer that ended a side
    // carries them.
    static void Image(CExtPipe* pPipe, const std::vector<BYTE>& bytes, long lMessage = 0, DWORD dwFiller = 0)
    {
        CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
        std::vector<BYTE> payload = bytes;
        payload.resize(bytes.size() + dwFiller, 0xAB);
        header.dwSize = static_cast<DWORD>(payload.size());
        header.dwEffectiveSize = static_cast<DWORD>(bytes.size());
        header.lMessageStatusLong = static_cast<int32_t>(lMessage);
        WritePacket(pPipe, header, payload.data());
    }
    static void Status(CExtPipe* pPipe, long lStatus)
    {
        CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_IMAGE, 1);
        header.lStatusLong = static_cast<int32_t>(lStatus);
        WritePacket(pPipe, header, nullptr);
    }
    static void Boundary(CExtPipe* pPipe, DWORD dwType = PIPE_PACKET_EOP, long lMessage = 0)
    {
        CExtPipe_PacketHeader header = MakePacketHeader(dwType, 1);
        header.lMessageStatusLong = static_cast<int32_t>(lMessage);
        WritePacket(pPipe, header, nullptr);
        pPipe->IncreasePageCount();
    }
    static void Release(CExtPipe* pPipe, BYTE bADFStatus, bool blJobFinished, long lStatus = 0, long lMessage = 0)
    {
        CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_RELEASE, bADFStatus);
        header.blJobFinished = blJobFinished ? 1 : 0;
        header.lStatusLong = static_cast<int32_t>(lStatus);
        header.lMessageStatusLong = static_cast<int32_t>(lMessage);
        WritePacket(pPipe, header, nullptr);
    }

    // n bytes counting up from a salt, so that any lost, doubled or moved byte shows.
    static std::vector<BYTE> Bytes(size_t n, BYTE bSalt)
    {
        std::vector<BYTE> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>(bSalt + i * 7 + i / 251);
        return bytes;
    }

    // One page as the scan control calls run it, the delivery on this thread.
    std::vector<Delivery> RunPage()
    {
        deliveries.clear();
        StartPage(&item);
        ++item.dwPageCount;
        item.blStopAPRead = 0;
        APReadThread(&item);
        return deliveries;
    }

    static std::vector<BYTE> Joined(const std::vector<Delivery>& pieces)
    {
        std::vector<BYTE> all;
        for (const Delivery& d : pieces) all.insert(all.end(), d.bytes.begin(), d.bytes.end());
        return all;
    }

    static long Record(DWORD dwCallerID, void* pHDevice, BYTE* pData, DWORD dwSize, long lLines, long lPixels,
                       STATUSLIST_VER200* pList)
    {
        DeliveryFixture* pSelf = pCurrent;
        EXPECT_EQ(dwCallerID, 7u);
        EXPECT_EQ(pHDevice, &pSelf->hDevice);
        EXPECT_EQ(pList->Version, 200);
        EXPECT_EQ(pList->Size, 88);
        Delivery d{pData != nullptr, {}, dwSize, lLines, lPixels, {}, pData == pSelf->item.pAPBuffer};
        if (pData) d.bytes.assign(pData, pData + dwSize);
        for (long long llCode : pList->Status)
            if (llCode) d.status.push_back(llCode);
        pSelf->deliveries.push_back(d);
        const size_t n = pSelf->deliveries.size();
        if (pSelf->onDelivery) pSelf->onDelivery(n);
        return n <= pSelf->results.size() ? pSelf->results[n - 1] : 0;
    }

    static inline DeliveryFixture* pCurrent = nullptr;
    CScannerManagerScannerItem item;
    static constexpr Device_Features kNoFeatures[] = {0};
    CScanner scanner{kNoFeatures};
    FakeIo io;
    DWORD hDevice = 1;
    std::vector<Delivery> deliveries;
    std::vector<long> results;  // call-back results by delivery, 0 beyond
    std::function<void(size_t)> onDelivery;  // runs inside the nth call-back
};
