// NVM calls against a scripted device: whole-block reads in both versions, the device
// block a write sends, tag reads and writes, the write-and-read-back test and the
// initialisation, and the refusals that must not reach the device.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "driver/api/nvm.h"
#include "driver/device/transport/wire_bytes.h"
#include "tests/driver/api/api_fixture.h"

namespace {

typedef std::vector<BYTE> Bytes;

// The offset of a version-1 field in a block of NVM version v.
DWORD At(DWORD dwOffset100, int v)
{
    return v == 2 && dwOffset100 > 3 ? dwOffset100 + 1 : dwOffset100;
}

// A device block of version v as the scanner sends it (big-endian fields).
Bytes DeviceBlock(int v)
{
    Bytes b(v == 1 ? 132 : 262, 0);
    PutBigEndian16(&b[0], 0x1234);
    b[2] = static_cast<BYTE>(v);
    if (v == 1) b[3] = 132;
    else PutBigEndian16(&b[3], 262);
    PutBigEndian32(&b[At(4, v)], 1234);        // PadScanCount
    PutBigEndian32(&b[At(16, v)], 0x01020304); // FletbedScanCount
    for (int i = 0; i < 6; ++i) PutBigEndian16(&b[At(20 + 2 * i, v)], static_cast<WORD>(10 + i));  // edges
    for (int i = 0; i < 6; ++i) PutBigEndian16(&b[At(32 + 2 * i, v)], static_cast<WORD>(2000 + i)); // dates
    std::memcpy(&b[At(50, v)], "SERIAL-0001", 11);
    PutBigEndian16(&b[At(74, v)], 15);
    PutBigEndian32(&b[At(85, v)], 7);  // JamCount
    PutBigEndian16(&b[At(126, v)], 240);
    PutBigEndian32(&b[At(128, v)], 0xA0B0C0D0);
    if (v == 2) {
        PutBigEndian32(&b[133], 5555);  // ReverseRollerCount
        PutBigEndian16(&b[153], 30);    // ERPSettingTime
    }
    return b;
}

// The two reads of a whole block: its 5-byte head, then the block.
std::vector<FakeReply> BlockReads(const Bytes& block)
{
    return {{Bytes(block.begin(), block.begin() + 5)}, {block}};
}

// The block a whole write must send for a block read as `block`: header, DTQ 20, then
// the same bytes from the first counter on.
Bytes WrittenBlock(const Bytes& block, int v)
{
    const DWORD dwHeader = v == 1 ? 4 : 5;
    Bytes out(block.begin(), block.begin() + dwHeader);
    if (v == 1) out[3] = 134;
    else PutBigEndian16(&out[3], 263);
    out.push_back(0);
    out.push_back(20);
    out.insert(out.end(), block.begin() + dwHeader, block.begin() + (v == 1 ? 132 : 261));
    return out;
}

class NvmCalls : public ApiFixture, public ::testing::WithParamInterface<int> {
protected:
    // NVM version v, every NVM capability (inquiry byte 89) unless told otherwise.
    void Open(int v, BYTE bCapabilities = 0x5E)
    {
        block = DeviceBlock(v);
        OpenDevice(InquiryAnswer({{89, bCapabilities}}), (bCapabilities & 0x10) ? BlockReads(block) : std::vector<FakeReply>{});
    }
    void QueueBlockReads(const Bytes& b)
    {
        for (FakeReply& r : BlockReads(b)) pIo->replies.push_back(r);
    }
    Bytes block;
};

TEST_P(NvmCalls, WholeBlockReadsIntoHostOrder)
{
    const int v = GetParam();
    Open(v);
    EXPECT_EQ(pScanner->bNVMVersion, v);  // the set-up kept the block and its version
    QueueBlockReads(block);
    void* pData = nullptr;
    ASSERT_EQ(QVReadNVMData(0, &dwHandle, &pData, 0), 0);
    ASSERT_EQ(pIo->exchanges.size(), 2u);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0069);
    EXPECT_EQ(pIo->exchanges[0].dwReceive, 5u);
    EXPECT_EQ(pIo->exchanges[1].dwReceive, block.size());
    if (v == 1) {
        NVMDATA_VER100 r;
        std::memcpy(&r, pData, sizeof r);
        EXPECT_EQ(+r.Version, 100);
        EXPECT_EQ(+r.CtrlID, 0x1234);
        EXPECT_EQ(+r.PadScanCount, 1234u);
        EXPECT_EQ(+r.FletbedScanCount, 0x01020304u);
        EXPECT_EQ(+r.SideEdgeADFRearPage, 15);
        EXPECT_EQ(+r.FirstScanYear, 2005);
        EXPECT_EQ(std::string(r.SN), "SERIAL-0001");
        EXPECT_EQ(+r.JamCount, 7u);
        EXPECT_EQ(+r.PowerOffTime, 240);
        EXPECT_EQ(+r.PowerOnTime, 0xA0B0C0D0u);
    } else {
        NVMDATA_VER200 r;
        std::memcpy(&r, pData, sizeof r);
        EXPECT_EQ(+r.Version, 200);
        EXPECT_EQ(+r.Size, 262);
        EXPECT_EQ(+r.PadScanCount, 1234u);
        EXPECT_EQ(+r.BornMonth, 2000);
        EXPECT_EQ(std::string(r.SN), "SERIAL-0001");
        EXPECT_EQ(+r.PowerSavingTime, 15);
        EXPECT_EQ(+r.PowerOnTime, 0xA0B0C0D0u);
        EXPECT_EQ(+r.ReverseRollerCount, 5555u);
        WORD wERP = 0;
        std::memcpy(&wERP, static_cast<BYTE*>(pData) + 153, 2);
        EXPECT_EQ(wERP, 30);
    }
    QVMemFree(0, pData);
}

TEST_P(NvmCalls, WholeWriteSendsTheDeviceBlockByteForByte)
{
    const int v = GetParam();
    Open(v);
    QueueBlockReads(block);
    Bytes record(kNVMBufferSize, 0);
    void* pRecord = record.data();
    ASSERT_EQ(QVReadNVMData(0, &dwHandle, &pRecord, 0), 0);
    EXPECT_EQ(pMemManager->GetUsedCount(), 0u);  // the caller's buffer was used
    pIo->exchanges.clear();
    ASSERT_EQ(QVWriteNVMData(0, &dwHandle, 0, 0, record.data(), 1), 0);
    ASSERT_EQ(pIo->exchanges.size(), 1u);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0085);
    EXPECT_EQ(pIo->exchanges[0].sent, WrittenBlock(block, v));
}

TEST_P(NvmCalls, TestWritesDatesReadsBackAndRestores)
{
    const int v = GetParam();
    Open(v);
    Bytes dated = block;
    for (int i = 0; i < 6; ++i) PutBigEndian16(&dated[At(32 + 2 * i, v)], static_cast<WORD>(i + 1));
    QueueBlockReads(block);
    pIo->replies.push_back({});
    QueueBlockReads(dated);
    EXPECT_EQ(QVTestNVM(0, &dwHandle), 0);
    ASSERT_EQ(pIo->exchanges.size(), 6u);
    EXPECT_EQ(pIo->exchanges[2].sent, WrittenBlock(dated, v));
    EXPECT_EQ(pIo->exchanges[5].sent, WrittenBlock(block, v));

    // A device that keeps the old dates fails the test and still gets its block back.
    pIo->exchanges.clear();
    QueueBlockReads(block);
    pIo->replies.push_back({});
    QueueBlockReads(block);
    EXPECT_EQ(QVTestNVM(0, &dwHandle), -2999);
    ASSERT_EQ(pIo->exchanges.size(), 6u);
    EXPECT_EQ(pIo->exchanges[5].sent, WrittenBlock(block, v));
}

TEST_P(NvmCalls, InitializeWritesAFreshBlock)
{
    const int v = GetParam();
    Open(v);
    NVMINITIALIZE_VER200 init;
    std::memset(&init, 0, sizeof init);
    init.Version = 200;
    std::memcpy(init.SN, "NEW-SN", 6);
    init.CCDType = 3;
    init.FunctionIndex = 7;
    QueueBlockReads(block);
    ASSERT_EQ(QVInitializeNVM(0, &dwHandle, &init), 0);
    ASSERT_EQ(pIo->exchanges.size(), 3u);
    const Bytes& sent = pIo->exchanges[2].sent;
    const DWORD d = 2;  // the DTQ word shifts the record by two bytes
    auto word = [&](DWORD dwOffset100) { return GetBigEndian16(&sent[At(dwOffset100, v) + d]); };
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(GetBigEndian32(&sent[At(4, v) + d]), 0u);  // counters start at zero
    EXPECT_EQ(word(20), 10);
    EXPECT_EQ(word(30), 15);
    EXPECT_EQ(word(32), today.tm_mon + 1);
    EXPECT_EQ(word(36), today.tm_year + 1900);
    EXPECT_EQ(word(38), 0);
    EXPECT_EQ(word(74), 15);
    EXPECT_EQ(word(126), 240);  // capability 0x40
    EXPECT_EQ(sent[At(48, v) + d], 3);
    EXPECT_EQ(sent[At(125, v) + d], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[At(50, v) + d])), "NEW-SN");

    // Another input version leaves the serial number empty.
    init.Version = 100;
    pIo->exchanges.clear();
    QueueBlockReads(block);
    ASSERT_EQ(QVInitializeNVM(0, &dwHandle, &init), 0);
    EXPECT_EQ(pIo->exchanges[2].sent[At(50, v) + d], 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, NvmCalls, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Version" + std::to_string(info.param); });

// Every reader takes a whole record from the block: a length the device gives on either
// side of its record (at the ends of the length field's width too) is refused before the
// block is read, as is an unknown version.
TEST_F(NvmCalls, BlockOfAnotherLengthThanItsRecordIsRefusedBeforeItIsRead)
{
    Open(2, 0x0E);
    struct Head {
        BYTE version;
        WORD length;
    };
    const Head kHeads[] = {{1, 0},   {1, 1},   {1, 5},   {1, 131}, {1, 133}, {1, 0xFF}, {2, 0},    {2, 1},
                           {2, 5},   {2, 261}, {2, 263}, {2, 300}, {2, 0xFFFF}, {3, 262}, {0, 132}};
    for (const Head& h : kHeads) {
        Bytes head = {0x12, 0x34, h.version, 0, 0};
        if (h.version == 1) head[3] = static_cast<BYTE>(h.length);
        else PutBigEndian16(&head[3], h.length);
        pIo->exchanges.clear();
        pIo->replies.push_back({head});
        BYTE bBuffer[kNVMBufferSize];
        int nVersion = 0;
        DWORD dwLength = 0;
        EXPECT_FALSE(InternalReadNVMData_Full(pItem, bBuffer, &nVersion, &dwLength))
            << int(h.version) << " " << h.length;
        EXPECT_EQ(pIo->exchanges.size(), 1u) << int(h.version) << " " << h.length;
        EXPECT_EQ(pItem->lStatusCode, -2023) << int(h.version) << " " << h.length;
    }
}

// The block handed out says the length that was read, whatever the block's own bytes say.
TEST_F(NvmCalls, BlockCarriesTheLengthRead)
{
    for (int v : {1, 2}) {
        Open(v, 0x1E);
        Bytes block = DeviceBlock(v);
        Bytes reply = block;
        reply[3] = 7;
        if (v == 2) reply[4] = 9;
        pIo->replies.push_back({Bytes(block.begin(), block.begin() + 5)});
        pIo->replies.push_back({reply});
        BYTE bBuffer[kNVMBufferSize];
        int nVersion = 0;
        DWORD dwLength = 0;
        ASSERT_TRUE(InternalReadNVMData_Full(pItem, bBuffer, &nVersion, &dwLength)) << v;
        WORD wSize = bBuffer[3];
        if (v == 2) std::memcpy(&wSize, bBuffer + 3, sizeof wSize);
        EXPECT_EQ(wSize, v == 1 ? 132 : 262) << v;
        EXPECT_EQ(dwLength, v == 1 ? 132u : 262u) << v;
    }
}

TEST_F(NvmCalls, TagsReadInHostOrder)
{
    Open(2);
    struct Case {
        int tag;
        Bytes value;     // as the device sends it
        Bytes expected;  // as the caller gets it
    };
    const Case cases[] = {
        {3, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, {0x02, 0x01, 0x04, 0x03, 0x06, 0x05}},
        {5, {0x0A, 0x0B, 0x0C, 0x0D}, {0x0D, 0x0C, 0x0B, 0x0A}},
        {7, {0x00, 0xF0}, {0xF0, 0x00}},
        {9, {0x42}, {0x42}},
        {16, {0x12, 0x34}, {0x34, 0x12}},
    };
    for (const Case& c : cases) {
        Bytes answer = {0x12, 0x34, 1, static_cast<BYTE>(c.value.size())};
        answer.insert(answer.end(), c.value.begin(), c.value.end());
        pIo->exchanges.clear();
        pIo->replies.push_back({answer});
        void* pData = nullptr;
        ASSERT_EQ(QVReadNVMData(0, &dwHandle, &pData, c.tag), 0) << c.tag;
        EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0100 + c.tag - 1);
        EXPECT_EQ(pIo->exchanges[0].dwReceive, answer.size());
        EXPECT_EQ(Bytes(static_cast<BYTE*>(pData), static_cast<BYTE*>(pData) + c.expected.size()), c.expected);
        QVMemFree(0, pData);
    }
}

TEST_F(NvmCalls, TagWritesSendTheValueBigEndian)
{
    Open(2);
    struct Case {
        long tag;
        int type;
        Bytes value;  // host order
        Bytes sent;
    };
    const Case cases[] = {
        {6, 2, {0x1E, 0x00}, {0, 0, 1, 2, 0x00, 0x1E}},
        {7, 2, {0xF0, 0x00}, {0, 0, 1, 2, 0x00, 0xF0}},
        {4, 3, {1, 2, 3, 4}, {0, 0, 1, 4, 4, 3, 2, 1}},
        {3, 6, {1, 2, 3, 4, 5, 6}, {0, 0, 1, 6, 2, 1, 4, 3, 6, 5}},
        {8, 1, {9}, {0, 0, 1, 1, 9}},
        {1, 4, Bytes(16, 0xAB), [] { Bytes b = {0, 0, 1, 16}; b.resize(20, 0xAB); return b; }()},
    };
    for (const Case& c : cases) {
        pIo->exchanges.clear();
        ASSERT_EQ(QVWriteNVMData(0, &dwHandle, c.tag, c.type, const_cast<BYTE*>(c.value.data()), 0), 0) << c.tag;
        ASSERT_EQ(pIo->exchanges.size(), 1u);
        EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x0100 + c.tag - 1);
        EXPECT_EQ(pIo->exchanges[0].sent, c.sent) << c.tag;
    }
}

TEST_F(NvmCalls, RefusalsNeverReachTheDevice)
{
    Open(1);
    NVMDATA_VER200 v200;
    std::memset(&v200, 0, sizeof v200);
    v200.Version = 200;
    NVMDATA_VER100 v300;
    std::memset(&v300, 0, sizeof v300);
    v300.Version = 44;
    BYTE bValue[24] = {};
    void* pData = nullptr;
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 17), -2005);
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, -1), -2005);
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 11), -2005);
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, nullptr, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 16, 2, bValue, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 17, 2, bValue, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 6, 7, bValue, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 0, 0, &v200, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 0, 0, &v300, 0), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 6, 2, nullptr, 0), -2005);
    EXPECT_TRUE(pIo->exchanges.empty());

    // Without the capability bits of inquiry byte 89.
    Open(1, 0x10);
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 6), -2005);
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 6, 2, bValue, 0), -2005);
    NVMDATA_VER100 v100;
    std::memset(&v100, 0, sizeof v100);
    v100.Version = 100;
    EXPECT_EQ(QVWriteNVMData(0, &dwHandle, 0, 0, &v100, 0), -2005);
    Open(1, 0x08);
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 0), -2005);
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(NvmCalls, FailedExchangeReturnsTheDeviceStatus)
{
    Open(2);
    pIo->replies.push_back({{}, false, -2013});
    void* pData = nullptr;
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 0), -2013);
    EXPECT_EQ(pItem->lStatusCode, -2013);
    EXPECT_EQ(pData, nullptr);

    // An exchange that fails without a status still fails.
    pItem->lStatusCode = 0;
    pIo->replies.push_back({{}, false, 0});
    EXPECT_EQ(QVReadNVMData(0, &dwHandle, &pData, 6), -2023);
}

}  // namespace
