// General tag operations against a scripted device: every read tag (from the inquiry
// data, the JPEG tables and device records), every write tag's record, the refusals, and
// the bounds of what reaches the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "driver/api/general_tags.h"
#include "driver/device/transport/wire_bytes.h"
#include "tests/driver/api/api_fixture.h"

namespace {

// Drives QVGeneralOperation with operation 1 for reads and 2 for writes on a device whose inquiry
// data and replies the tests script. The fixture's Read and Write wrap that call. OpenDevice
// installs the inquiry data that the features come from, pIo->replies queues what the device
// answers, and pIo->exchanges records what the driver sent. A test therefore queues its replies
// before the call and clears the exchanges before counting new ones. Tags answered from data
// already held must leave the exchanges empty.
typedef std::vector<BYTE> Bytes;

constexpr DDS_DATA_TYPE kByteType = 6;  // 1 byte per element
constexpr DDS_DATA_TYPE kWordType = 7;  // 2 bytes

// Overscan of head 100 (mode 0), tail 50 (mode 1), left 100 (mode 2), right 7 (mode 0);
// units of 300 dpi in 600 dpi values. Byte 96 and 97 and 120 carry every feature bit;
// a long-page table of two entries at 128.
Bytes TagInquiry()
{
    // Bytes 16 and 17 hold 300 (0x012C), and 58 and 59 hold 600 (0x0258), so an overscan value is
    // doubled on its way to the caller.
    Bytes q = InquiryAnswer({{16, 0x01}, {17, 0x2C}, {58, 0x02}, {59, 0x58}, {48, 0x00}, {49, 128},
                             {91, 0x03}, {96, 0xF0}, {97, 0x89}, {120, 0x0D}});
    // The top two bits of each word are the mode and the rest is the value: 0x4032 is mode 1 with
    // 50, and 0x8064 is mode 2 with 100.
    PutBigEndian16(&q[80], 0x0064);
    PutBigEndian16(&q[82], 0x4032);
    PutBigEndian16(&q[84], 0x8064);
    PutBigEndian16(&q[86], 0x0007);
    q[128] = 2;
    // Six bytes an entry, the last four a big-endian length: 0x8CA0 is 36000 and 0x4650 is 18000.
    const BYTE entries[12] = {1, 15, 0, 0, 0x8C, 0xA0, 2, 30, 0, 0, 0x46, 0x50};
    std::memcpy(&q[129], entries, sizeof entries);
    return q;
}

class GeneralTags : public ApiFixture {
protected:
    // Reads a tag into a buffer of `size` bytes filled with 0xCC first.
    Bytes Read(DWORD tag, DWORD size, long* plResult = nullptr, DDS_DATA_TYPE type = kByteType)
    {
        // A size of 0 still allocates one byte, so the call gets a valid pointer; the resize below
        // drops it again. The 0xCC fill makes a zero in the result proof that the call wrote it.
        Bytes buffer(size ? size : 1, 0xCC);
        // The call counts elements, not bytes: 8 bytes of kWordType are a count of 4.
        const DWORD dwCount = size / DataTypeSize(type);
        const long lResult = QVGeneralOperation(0, &dwHandle, 1, tag, type, dwCount, buffer.data());
        // A test that expects a failure passes plResult and checks the status itself; without it,
        // success is checked here.
        if (plResult) *plResult = lResult;
        else EXPECT_EQ(lResult, 0) << tag;
        buffer.resize(size);
        return buffer;
    }
    // Takes the value by copy, because the call wants a writable buffer and the case tables are
    // const. With kByteType the element count equals the byte count.
    long Write(DWORD tag, Bytes value)
    {
        return QVGeneralOperation(0, &dwHandle, 2, tag, kByteType, static_cast<DWORD>(value.size()), value.data());
    }
};

// Copies the bytes out instead of casting the pointer, since an offset into the buffer need not be
// aligned for T. The caller must keep at + sizeof(T) within the buffer.
template <typename T>
T ValueAt(const Bytes& b, size_t at = 0)
{
    T value;
    std::memcpy(&value, &b[at], sizeof value);
    return value;
}

TEST_F(GeneralTags, OverscanMaximaByModeAndUnit)
{
    OpenDevice(TagInquiry());
    // Two tags per edge, in the order head, tail, left, right. Mode 0 fills only the first of the
    // pair (100 x 600 / 300 = 200), mode 1 fills both (50 becomes 100 twice), and mode 2 leaves
    // both at 0.
    const WORD kExpected[8] = {200, 0, 100, 100, 0, 0, 14, 0};
    for (DWORD tag = 1; tag <= 8; ++tag) EXPECT_EQ(ValueAt<WORD>(Read(tag, 2)), kExpected[tag - 1]) << tag;

    // Unknown overscan, or a zero divisor, gives 0 and still succeeds.
    Bytes q = TagInquiry();
    // Clears bit 0x02 of byte 91, which TagInquiry sets; bytes 16 and 17 are the divisor.
    q[91] = 0x01;
    q[16] = q[17] = 0;
    OpenDevice(q);
    for (DWORD tag = 1; tag <= 8; ++tag) EXPECT_EQ(ValueAt<WORD>(Read(tag, 2)), 0) << tag;
}

TEST_F(GeneralTags, InquiryBitsAndLongPageTable)
{
    Bytes q = TagInquiry();
    // Keeps bits 0x80 and 0x20 and clears 0x40 and 0x10, so the one-byte flag tags below give both
    // answers.
    q[96] = 0xA0;
    OpenDevice(q);
    EXPECT_EQ(Read(20, 1), Bytes{1});
    EXPECT_EQ(Read(21, 1), Bytes{0});
    EXPECT_EQ(Read(23, 1), Bytes{1});

    const Bytes table = Read(TAG_LONG_PAGE_LENGTH_TABLE, 12);
    LONGPAGELENGTHINDEX entries[2];
    std::memcpy(entries, table.data(), sizeof entries);
    // The unary plus makes a plain value of the field, so the macro does not bind a reference to
    // the struct member.
    EXPECT_EQ(+entries[0].Description, 1);
    EXPECT_EQ(+entries[0].ResDivideTen, 15);
    EXPECT_EQ(+entries[0].Length, 36000u);
    EXPECT_EQ(+entries[1].ResDivideTen, 30);
    EXPECT_EQ(+entries[1].Length, 18000u);

    q[128] = 0;
    OpenDevice(q);
    EXPECT_EQ(Read(TAG_LONG_PAGE_LENGTH_TABLE, 6), Bytes(6, 0));
    // A count reaching past the inquiry data stops at its end.
    q[128] = 200;
    OpenDevice(q);
    EXPECT_EQ(Read(TAG_LONG_PAGE_LENGTH_TABLE, 6 * 200).size(), 1200u);
}

TEST_F(GeneralTags, UnlistedTagsAndLongerBuffersStayZero)
{
    OpenDevice(TagInquiry());
    // 0x4014 is a tag for writing only, so reading it is treated like an unknown tag: success and
    // a cleared buffer.
    for (DWORD tag : {0u, 19u, 33u, 0x4014u}) EXPECT_EQ(Read(tag, 8), Bytes(8, 0)) << tag;
    // Room for four words, but the tag has one value, so the other three words must come back as
    // zero.
    Bytes head = Read(1, 8, nullptr, kWordType);
    EXPECT_EQ(ValueAt<WORD>(head), 200);
    EXPECT_EQ(Bytes(head.begin() + 2, head.end()), Bytes(6, 0));
    EXPECT_TRUE(pIo->exchanges.empty());
}

// One entry for each resolution from 0 as far as the caller's count goes; a model without
// a request variant of its own reads every request at its resolution.
TEST_F(GeneralTags, ScannedResolutionsUpToTheCallersCount)
{
    OpenDevice(TagInquiry());
    // 601 words cover the resolutions 0 to 600, so the entry for r lies at byte 2 * r.
    const Bytes entries = Read(TAG_SCANNED_RESOLUTIONS, 2 * 601, nullptr, kWordType);
    for (WORD r : {0, 1, 150, 200, 600}) EXPECT_EQ(ValueAt<WORD>(entries, 2 * r), r) << r;
    // Seven bytes hold the entries 0, 1 and 2; the last one starts at byte 4, and byte 6 is left
    // over.
    Bytes odd = Read(TAG_SCANNED_RESOLUTIONS, 7);
    EXPECT_EQ(ValueAt<WORD>(odd, 4), 2);
    EXPECT_EQ(odd[6], 0) << "half an entry is not handed out";
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(GeneralTags, JpegTablesBoundedByTheirCountsAndSource)
{
    OpenDevice(TagInquiry());
    EXPECT_EQ(Read(9, 64), Bytes(pItem->bDQT_Y, pItem->bDQT_Y + 64));
    EXPECT_EQ(Read(15, 16), Bytes(pItem->bDHT_C_AC_L, pItem->bDHT_C_AC_L + 16));
    // The 16 counts say how many values belong to the table. They add up to 162, so a 200-byte
    // read gets 162 values and 38 zeros, and a 10-byte read gets the first 10.
    const DWORD dwSum = std::accumulate(pItem->bDHT_Y_AC_L, pItem->bDHT_Y_AC_L + 16, 0u);
    ASSERT_EQ(dwSum, 162u);
    const Bytes values = Read(12, 200);
    EXPECT_EQ(Bytes(values.begin(), values.begin() + 162), Bytes(pItem->bDHT_Y_AC_V, pItem->bDHT_Y_AC_V + 162));
    EXPECT_EQ(Bytes(values.begin() + 162, values.end()), Bytes(38, 0));
    EXPECT_EQ(Read(12, 10), Bytes(pItem->bDHT_Y_AC_V, pItem->bDHT_Y_AC_V + 10));

    // Counts that add up past the 256 values held hand out no more than those.
    std::memset(pItem->bDHT_C_DC_L, 255, 16);
    const Bytes bounded = Read(18, 300);
    EXPECT_EQ(Bytes(bounded.begin(), bounded.begin() + 256), Bytes(pItem->bDHT_C_DC_V, pItem->bDHT_C_DC_V + 256));
    EXPECT_EQ(Bytes(bounded.begin() + 256, bounded.end()), Bytes(44, 0));
}

TEST_F(GeneralTags, DeviceRecordTags)
{
    OpenDevice(TagInquiry());
    struct Case {
        DWORD tag;
        DWORD size;        // the caller's byte count
        WORD wCode;        // data-type code read
        DWORD dwRead;      // bytes read
        Bytes answer;
        Bytes expected;    // the caller's buffer
    };
    // A 5-byte header and one 260-byte table. The caller gets the table without the header, its
    // number in host order and its data swapped as words. Only the 4 bytes the length covers are
    // swapped, so 0xEE stays where it is.
    Bytes table(265, 0);
    table[5] = 0x01; table[6] = 0x02;  // number
    table[7] = 1; table[8] = 4;        // flag: 16-bit data, 4 bytes
    table[11] = 0xAA; table[12] = 0xBB; table[13] = 0xCC; table[14] = 0xDD; table[15] = 0xEE;
    Bytes tableHost(table.begin() + 5, table.end());
    std::swap(tableHost[0], tableHost[1]);
    std::swap(tableHost[6], tableHost[7]);
    std::swap(tableHost[8], tableHost[9]);
    // Two 260-byte tables follow a 7-byte header, so the second starts at byte 267 of the answer
    // and at byte 260 of the caller's buffer.
    Bytes two(7 + 520, 0);
    two[7] = 0x12; two[8] = 0x34; two[267] = 0x56; two[268] = 0x78;
    Bytes twoHost(520, 0);
    twoHost[0] = 0x34; twoHost[1] = 0x12; twoHost[260] = 0x78; twoHost[261] = 0x56;
    // After the 7-byte header come a byte, two 32-bit counters (1 and 256), a word (0x0102) and a
    // byte. The fields are packed, so each is turned at its own width and offset.
    Bytes counters = {0, 0, 1, 0, 0, 0, 19, 9, 0, 0, 0, 1, 0, 0, 1, 0, 0x01, 0x02, 7};
    Bytes countersHost = {9, 1, 0, 0, 0, 0, 1, 0, 0, 0x02, 0x01, 7};
    // A 4-byte header and 14 words; setting the first and the last shows that the swap reaches
    // both ends.
    Bytes d5(32, 0);
    d5[4] = 0x01; d5[5] = 0x02; d5[30] = 0x03; d5[31] = 0x04;
    Bytes d5Host(28, 0);
    d5Host[0] = 0x02; d5Host[1] = 0x01; d5Host[26] = 0x04; d5Host[27] = 0x03;
    // Tags 22 and 24 take different parts of the same record. Tag 29 answers the record's length
    // less its 7-byte header: 263 gives 256, while 3 is shorter than the header and gives 0
    // instead of wrapping.
    const Case cases[] = {
        {22, 2, 0x009D, 7, {0, 0, 1, 7, 0x01, 0x02, 0x03}, {0x02, 0x01}},
        {24, 1, 0x009D, 7, {0, 0, 1, 7, 0x01, 0x02, 0x03}, {0x03}},
        {25, 16, 0x00E0, 20, {0, 0, 1, 20, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {4, 3, 2, 1, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {26, 260, 0x00E1, 265, table, tableHost},
        {27, 520, 0x00E2, 527, two, twoHost},
        {29, 4, 0x00F0, 7, {0, 0, 1, 0, 0, 1, 7}, {0, 1, 0, 0}},
        {29, 4, 0x00F0, 7, {0, 0, 1, 0, 0, 0, 3}, {0, 0, 0, 0}},
        {30, 12, 0x00F0, 19, counters, countersHost},
        {31, 28, 0x00D5, 32, d5, d5Host},
    };
    for (const Case& c : cases) {
        pIo->exchanges.clear();
        pIo->replies.push_back({c.answer});
        EXPECT_EQ(Read(c.tag, c.size), c.expected) << c.tag;
        // Stops the test if nothing was exchanged, since the next lines index the first exchange.
        ASSERT_EQ(pIo->exchanges.size(), 1u) << c.tag;
        EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), c.wCode) << c.tag;
        EXPECT_EQ(pIo->exchanges[0].dwReceive, c.dwRead) << c.tag;
    }
    // A byte count that is not a whole number of tables reads nothing.
    pIo->exchanges.clear();
    EXPECT_EQ(Read(27, 100), Bytes(100, 0));
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(GeneralTags, ReadsWithoutTheirFeatureBits)
{
    OpenDevice(InquiryAnswer({}));
    // These tags succeed with a cleared buffer when the feature is absent, while 29, 30 and 31
    // below are refused with -2005. Neither group may reach the device.
    for (DWORD tag : {22u, 24u, 25u, 26u, 27u}) EXPECT_EQ(Read(tag, 260), Bytes(260, 0)) << tag;
    EXPECT_TRUE(pIo->exchanges.empty());
    for (DWORD tag : {29u, 30u, 31u}) {
        long lResult = 0;
        Read(tag, 28, &lResult);
        EXPECT_EQ(lResult, -2005) << tag;
    }
    EXPECT_EQ(pItem->lStatusCode, -2005);
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(GeneralTags, FailedReadsAndBadSizes)
{
    OpenDevice(TagInquiry());
    pIo->replies.push_back({{}, false, -2013});
    long lResult = 0;
    Read(31, 28, &lResult);
    EXPECT_EQ(lResult, -2013);

    // The failed read left its status in the item; it is cleared so that the checks below start
    // from 0.
    pItem->lStatusCode = 0;
    BYTE bBuffer[8] = {};
    // The product is exactly 2^32, which 32 bits hold as 0, so without the check the request would
    // look empty.
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 1, 1, 5, 0x20000000, bBuffer), -2005);  // 8 x 2^29 overflows
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 1, 1, kWordType, 1, nullptr), -2005);
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 2, 0x400C, 5, 0x20000000, bBuffer), -2005);
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 1, 1, 99, 1, bBuffer), 0);  // unknown type: no bytes

    // Any other operation answers the last status.
    pItem->lStatusCode = -2013;
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 3, 1, kWordType, 1, bBuffer), -2013);
    pItem->lStatusCode = 0;
    EXPECT_EQ(QVGeneralOperation(0, &dwHandle, 3, 1, kWordType, 1, bBuffer), 0);
}

TEST_F(GeneralTags, WriteTagRecords)
{
    OpenDevice(TagInquiry());
    struct Case {
        DWORD tag;
        Bytes value;
        WORD wCode;
        Bytes sent;
    };
    // The reverse of a tag 26 read: 260 bytes in host order go out behind a 5-byte header whose
    // last two bytes, 0x0109, are the total length 265. The data length of 2 limits the swap to
    // one word.
    Bytes record260(260, 0);
    record260[0] = 0x34; record260[1] = 0x12; record260[2] = 1; record260[3] = 2; record260[6] = 0x78; record260[7] = 0x56;
    Bytes sent265(265, 0);
    sent265[2] = 1; sent265[3] = 0x01; sent265[4] = 0x09;
    sent265[5] = 0x12; sent265[6] = 0x34; sent265[7] = 1; sent265[8] = 2; sent265[11] = 0x56; sent265[12] = 0x78;
    Bytes setting(16);
    for (int i = 0; i < 16; ++i) setting[i] = static_cast<BYTE>(i + 1);
    // Where the header carries a length, it counts the header too: 16 bytes make 20 for 0x400B,
    // and 3 bytes make 10 behind the 7-byte header of 0x4011. The records of 0x400E, 0x400F and
    // 0x4010 carry no such length.
    const Case cases[] = {
        {0x400B, setting, 0x00E0, {0, 0, 1, 20, 4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {0x400C, {0x34, 0x12}, 0x00E1, {0, 0, 1, 6, 0x12, 0x34}},
        {0x400D, record260, 0x00E2, sent265},
        {0x400E, {5, 1, 1, 2, 3, 4, 5, 6, 7, 8}, 0x008C, {0, 0, 1, 0, 0, 0, 0, 5, 1, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x400F, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x009C, {0, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {0x4010, {7}, 0x009D, {0, 0, 1, 7}},
        {0x4011, {1, 2, 3}, 0x00F0, {0, 0, 1, 0, 0, 0, 10, 2, 1, 3}},
        {0x4012, {1, 2, 3}, 0x008E, {0, 0, 1, 7, 1, 2, 3}},
        {0x4013, {0x0A, 0x0B}, 0x00D5, {0, 0, 1, 6, 0x0B, 0x0A}},
        {0x4014, {1, 2, 3, 4, 5, 6, 7, 8}, 0x00FF, {0, 0, 1, 12, 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        pIo->exchanges.clear();
        EXPECT_EQ(Write(c.tag, c.value), 0) << std::hex << c.tag;
        ASSERT_EQ(pIo->exchanges.size(), 1u) << std::hex << c.tag;
        EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), c.wCode) << std::hex << c.tag;
        EXPECT_EQ(pIo->exchanges[0].sent, c.sent) << std::hex << c.tag;
    }
    pIo->exchanges.clear();
    // A single byte 2 for the reset tag and an unlisted write tag both succeed without sending
    // anything.
    EXPECT_EQ(Write(0x4014, {2}), 0);
    EXPECT_EQ(Write(0x4015, {1, 2}), 0);
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(GeneralTags, WriteRefusals)
{
    OpenDevice(TagInquiry());
    // The device supports these tags, so the refusals come from the values alone: wrong sizes, or
    // a second byte of 2 for 0x400E. The 252 bytes for 0x4012 would make 256 with the 4-byte
    // header, one more than a length byte can hold.
    const std::pair<DWORD, Bytes> refused[] = {
        {0x400B, Bytes(8, 0)}, {0x400C, {1}}, {0x400D, Bytes(259, 0)}, {0x400E, {0, 2, 1, 2, 3, 4, 5, 6, 7, 8}},
        {0x400E, {0}}, {0x400F, Bytes(8, 0)}, {0x4010, {1, 2}}, {0x4012, Bytes(252, 0)}, {0x4013, {1}},
        {0x4014, {1, 2, 3}}, {0x4014, {}},
    };
    for (const auto& r : refused) EXPECT_EQ(Write(r.first, r.second), -2005) << std::hex << r.first;
    EXPECT_TRUE(pIo->exchanges.empty());

    OpenDevice(InquiryAnswer({}));
    // Here the values are acceptable but the inquiry data has no feature bits, so the missing
    // feature alone causes the refusal.
    const std::pair<DWORD, Bytes> unsupported[] = {
        {0x400B, Bytes(16, 0)}, {0x400C, {1, 2}}, {0x400D, Bytes(260, 0)}, {0x400E, {0, 0}}, {0x400F, Bytes(9, 0)},
        {0x4010, {1}}, {0x4011, {1, 2}}, {0x4012, {1}}, {0x4013, {1, 2}}, {0x4014, Bytes(8, 1)},
    };
    for (const auto& r : unsupported) EXPECT_EQ(Write(r.first, r.second), -2005) << std::hex << r.first;
    EXPECT_TRUE(pIo->exchanges.empty());
}

TEST_F(GeneralTags, ResetTagStartsTheDeviceAfresh)
{
    const Bytes q = TagInquiry();
    OpenDevice(q);
    // Eight zero bytes run the set-up again before the record goes out. Its two exchanges use
    // these replies, and the reset record follows as the third.
    pIo->replies.push_back({q});
    pIo->replies.push_back({q});
    EXPECT_EQ(Write(0x4014, Bytes(8, 0)), 0);
    ASSERT_EQ(pIo->exchanges.size(), 3u);
    EXPECT_EQ(pIo->exchanges[0].bCommand[0], kOpcodeInquiry);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[2]), 0x00FF);
    EXPECT_EQ(pIo->exchanges[2].sent, (Bytes{0, 0, 1, 12, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A set-up that fails ends the operation with its status.
    pIo->exchanges.clear();
    pIo->replies.push_back({{}, false, -2013});
    // The set-up stops at its first failed exchange, so the reset record is not sent.
    EXPECT_EQ(Write(0x4014, Bytes(8, 0)), -2013);
    EXPECT_EQ(pIo->exchanges.size(), 1u);
}

}  // namespace
