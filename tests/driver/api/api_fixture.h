// One scripted device behind the real QV exports: a scanner manager holding a single job
// context (handle 1) with a FakeIo and a model object, and the driver's memory table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "driver/api/api_frame.h"
#include "driver/api/device_lifetime.h"
#include "qv/qv_api.h"
#include "driver/device/models/scanner.h"
#include "driver/support/memory_table.h"
#include "tests/driver/device/fake_io.h"

// A version-2 inquiry answer of 265 bytes with the given bytes set.
inline std::vector<BYTE> InquiryAnswer(std::initializer_list<std::pair<int, BYTE>> bytes)
{
    std::vector<BYTE> data(265, 0);
    data[2] = 2;
    data[3] = 0x01;
    data[4] = 0x09;
    for (const auto& b : bytes) data[b.first] = b.second;
    return data;
}

// Every mode, source and eject direction; X up to 600, Y up to 600 (feeder) and 300
// (flatbed), at least 100 dpi, pixel boundaries 1.
inline std::vector<BYTE> CapableInquiry()
{
    return InquiryAnswer({{51, 0x01}, {52, 0xFF}, {53, 0xBF}, {54, 0x00}, {55, 0xFC}, {56, 0x30},
                          {58, 0x02}, {59, 0x58}, {60, 0x02}, {61, 0x58}, {62, 0x01}, {63, 0x2C},
                          {70, 1}, {71, 1}, {72, 1}, {73, 1}, {74, 1}, {75, 1},
                          {88, 0x04}, {92, 0x7F}, {93, 0xC8}, {94, 0x00}, {95, 100}});
}

inline SCANPARAMETER_VER200 GrayRequest()
{
    SCANPARAMETER_VER200 p;
    std::memset(&p, 0, sizeof p);
    p.Version = 200;
    p.Size = sizeof p;
    p.ScanMode = 2;
    p.BitsPerPixel = 8;
    p.ScanMethod = 1;
    p.XRes = p.YRes = 300;
    p.PixelNum = 2400;
    p.LineNum = 3000;
    return p;
}

class ApiFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete pManager;
        pManager = nullptr;
        delete pMemManager;
        pMemManager = nullptr;
    }

    // Lists the device and runs its first-time set-up with the inquiry answer and any
    // further replies (the NVM block) that the set-up reads.
    void OpenDevice(const std::vector<BYTE>& inquiry, std::vector<FakeReply> setUpReplies = {},
                    const Device_Features* pFeatures = kNoFeatures)
    {
        TearDown();
        pManager = new CScannerManager();
        pMemManager = new CLLDMemoryManager();
        pIo = new FakeIo();
        pScanner = new CScanner(pFeatures);
        QvDrvDeviceInformation record{};
        pItem = pManager->AddItem(pIo, pScanner, &record);
        QvDrvDeviceHandleMapNode node{};
        node.pItem = pItem;
        ASSERT_TRUE(pManager->AddInDeviceHandleMap(&node));
        pIo->replies.push_back({inquiry});
        pIo->replies.push_back({inquiry});
        for (FakeReply& reply : setUpReplies) pIo->replies.push_back(std::move(reply));
        ASSERT_EQ(InternalInitializeScanner(pItem), 1);
        pIo->exchanges.clear();
    }

    // Command bytes 3-4 of an exchange: the data-type code of a read or send.
    static WORD DataTypeOf(const FakeExchange& exchange)
    {
        return static_cast<WORD>((exchange.bCommand[3] << 8) | exchange.bCommand[4]);
    }

    static constexpr Device_Features kNoFeatures[] = {0};

    DWORD dwHandle = 1;
    FakeIo* pIo = nullptr;
    CScanner* pScanner = nullptr;
    CScannerManagerScannerItem* pItem = nullptr;
};
