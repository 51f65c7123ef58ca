// The delivery thread on the scanner's JPEG data, bare or complete streams: the pieces
// of a page are joined into one JFIF stream that an outside decoder reads cleanly, and
// that stream goes to the caller in one call or in block-sized calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "driver/pipeline/pipe/packet_header.h"
#include "tests/driver/pipeline/delivery_fixture.h"
#include "tests/driver/pipeline/jpeg/djpeg_oracle.h"

namespace {

using Codes = std::vector<long long>;
constexpr long long kEOP = -2022;
constexpr long long kMultiFeed = -3101;
constexpr DWORD kGrayJpeg = 0x03000002;
constexpr DWORD kSide = 64;

// Entropy-coded data of a flat mid-gray 64x64 page with the standard tables: every
// block is DC difference 0 ("00") and end of block ("1010"), four blocks to three bytes.
std::vector<BYTE> FlatGrayScan()
{
    std::vector<BYTE> scan;
    for (int i = 0; i < 16; ++i) scan.insert(scan.end(), {0x28, 0xA2, 0x8A});
    return scan;
}

class DeliveryJfif : public DeliveryFixture {
protected:
    // A gray JPEG page of open length, the scanner's data (by default its bare data in
    // pieces), its page information and its end; bBits other than 8 is a page the writer
    // cannot make.
    void JpegPage(DWORD dwBlock, BYTE bBits = 8, long lMessage = 0, std::vector<std::vector<BYTE>> packets = {})
    {
        Request(kGrayJpeg, bBits, kSide, kSide, 1, 0);
        Pipes(false, dwBlock, 4096);
        if (packets.empty()) {
            const std::vector<BYTE> scan = FlatGrayScan();
            packets = {{scan.begin(), scan.begin() + 5},
                       {scan.begin() + 5, scan.begin() + 31},
                       {scan.begin() + 31, scan.end()}};
        }
        for (size_t i = 0; i < packets.size(); ++i) Image(item.pFrontReadPipe, packets[i], i == 0 ? lMessage : 0);
        PageInformation info{};
        info.dwWidth = kSide;
        info.dwHeight = kSide;
        info.dwBytesPerLine = kSide;
        info.dwScanMode = kGrayJpeg;
        std::fill(std::begin(info.bTables), std::end(info.bTables), 16);
        CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_PAGE_INFO, 1);
        header.dwSize = kPageInfoSize;
        BYTE payload[kPageInfoSize];
        EncodePageInformation(info, payload);
        WritePacket(item.pFrontReadPipe, header, payload);
        Boundary(item.pFrontReadPipe);
        Release(item.pFrontReadPipe, 0, true);
    }
};

TEST_F(DeliveryJfif, BarePiecesBecomeOneCleanStream)
{
    JpegPage(4096, 8, kMultiFeed);
    const std::vector<Delivery> pieces = RunPage();
    ASSERT_EQ(pieces.size(), 1u);
    const Delivery& d = pieces[0];
    ASSERT_TRUE(d.blData);
    EXPECT_EQ(d.lLines, static_cast<long>(kSide));
    EXPECT_EQ(d.lPixels, static_cast<long>(kSide));
    // The message of the first piece comes back with the page's end.
    EXPECT_EQ(d.status, (Codes{kMultiFeed, kEOP}));
    EXPECT_EQ(item.dwImageSize, d.dwSize);
    const jpegoracle::Decoded decoded = jpegoracle::Djpeg(d.bytes.data(), d.bytes.size());
    ASSERT_TRUE(decoded.ok) << decoded.messages;
    EXPECT_EQ(decoded.messages, "");
    EXPECT_EQ(decoded.width, static_cast<int>(kSide));
    EXPECT_EQ(decoded.height, static_cast<int>(kSide));
    EXPECT_EQ(decoded.channels, 1);
    for (BYTE b : decoded.pixels) ASSERT_EQ(b, 128);
}

// A stream of exactly one block goes in one call; with the block one byte shorter the
// stream goes in blocks and the last call carries the rest, the status list and the size.
TEST_F(DeliveryJfif, StreamSplitsIntoBlocksOnlyWhenLargerThanOne)
{
    JpegPage(4096);
    const std::vector<Delivery> one = RunPage();
    ASSERT_EQ(one.size(), 1u);
    const size_t nSize = one[0].dwSize;
    ASSERT_GT(nSize, 200u);
    const std::vector<BYTE> whole = one[0].bytes;
    struct Case {
        DWORD dwBlock;
        std::vector<DWORD> sizes;
    };
    const DWORD S = static_cast<DWORD>(nSize);
    const Case cases[] = {{S, {S}}, {S - 1, {S - 1, 1}}, {100, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwBlock);
        TearDown();
        SetUp();
        JpegPage(c.dwBlock);
        const std::vector<Delivery> pieces = RunPage();
        ASSERT_FALSE(pieces.empty());
        std::vector<DWORD> sizes;
        for (const Delivery& d : pieces) sizes.push_back(d.dwSize);
        if (!c.sizes.empty()) {
            EXPECT_EQ(sizes, c.sizes);
        }
        for (size_t i = 0; i + 1 < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].dwSize, c.dwBlock);
            EXPECT_EQ(pieces[i].lLines, -1);
            EXPECT_EQ(pieces[i].lPixels, -1);
            EXPECT_EQ(pieces[i].status, Codes{});
        }
        EXPECT_EQ(pieces.back().status, Codes{kEOP});
        EXPECT_EQ(pieces.back().lLines, static_cast<long>(kSide));
        EXPECT_EQ(pieces.back().lPixels, static_cast<long>(kSide));
        const std::vector<BYTE> joined = Joined(pieces);
        EXPECT_EQ(joined.size(), nSize);
        EXPECT_EQ(joined, whole);
    }
}

size_t StartsOfImage(const std::vector<BYTE>& stream)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < stream.size(); ++i)
        n += stream[i] == 0xFF && stream[i + 1] == 0xD8 && stream[i + 2] == 0xFF;
    return n;
}

// A scanner that sends complete streams, read in blocks down to a single byte (the
// block of a page of a few pixels): still one stream, with its header once.
TEST_F(DeliveryJfif, CompleteStreamStaysOneStreamInAnyBlock)
{
    JpegPage(4096);
    const std::vector<Delivery> first = RunPage();
    ASSERT_EQ(first.size(), 1u);
    const std::vector<BYTE> complete = first[0].bytes;
    ASSERT_EQ(StartsOfImage(complete), 1u);
    for (DWORD dwBlock : {1u, 3u, 100u, 4096u}) {
        SCOPED_TRACE(dwBlock);
        TearDown();
        SetUp();
        JpegPage(dwBlock, 8, 0, {complete});
        const std::vector<Delivery> pieces = RunPage();
        ASSERT_FALSE(pieces.empty());
        EXPECT_EQ(pieces.back().status, Codes{kEOP});
        const std::vector<BYTE> joined = Joined(pieces);
        EXPECT_EQ(StartsOfImage(joined), 1u);
        EXPECT_EQ(joined, complete);
        const jpegoracle::Decoded decoded = jpegoracle::Djpeg(joined.data(), joined.size());
        ASSERT_TRUE(decoded.ok) << decoded.messages;
        EXPECT_EQ(decoded.messages, "");
        EXPECT_EQ(decoded.width, static_cast<int>(kSide));
        EXPECT_EQ(decoded.height, static_cast<int>(kSide));
        for (BYTE b : decoded.pixels) ASSERT_EQ(b, 128);
    }
}

// A page the writer cannot make ends with the writer's status alone.
TEST_F(DeliveryJfif, WriterFailureGivesAStatusOnlyCall)
{
    JpegPage(4096, 16);
    const std::vector<Delivery> pieces = RunPage();
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FALSE(pieces[0].blData);
    EXPECT_EQ(pieces[0].dwSize, 0xFFFFFFFFu);
    EXPECT_EQ(pieces[0].lLines, -1);
    EXPECT_EQ(pieces[0].lPixels, -1);
    ASSERT_EQ(pieces[0].status.size(), 1u);
    EXPECT_EQ(pieces[0].status[0], -2005);
}

}  // namespace
