// The send-back calls on a scripted device: the device block that describes the image,
// the collected bytes, and the descriptions and sizes that must be refused.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/api/api_frame.h"
#include "driver/api/image_send_back.h"
#include "driver/api/job_context.h"
#include "driver/api/service_records.h"
#include "driver/device/transport/wire_bytes.h"
#include "tests/driver/api/api_fixture.h"

namespace {

// Follows an image on its way back to the device. QVSendImageInfo turns a description into the
// block in pItem->bySendImageInfo, and QVSendImageData appends bytes to pItem->pSendImageData,
// with their count in dwSendImageSize. Neither call talks to the device: SendPendingImage sends
// both at the job start, and only if blReadMode is set. QVStartSend drops whatever bytes are still
// held. The tests read and set these pItem fields directly to check or prepare each stage.
class ImageSendBack : public ApiFixture {
protected:
    void SetUp() override { OpenDevice(CapableInquiry()); }

    static SENDIMAGEINFORMATION_VER200 Description(DWORD dwMode, BYTE bBits, DWORD dwWidth, DWORD dwHeight)
    {
        // Starts from zeros, so a field not set here has a known value.
        SENDIMAGEINFORMATION_VER200 info{};
        info.Version = 200;
        info.Size = sizeof info;
        info.ImageMode = dwMode;
        info.ImageWidth = dwWidth;
        info.ImageHeight = dwHeight;
        info.BitsPerPixel = bBits;
        return info;
    }
};

TEST_F(ImageSendBack, DescriptionBecomesTheDeviceBlock)
{
    struct Case {
        DWORD dwMode;
        BYTE bBits;
        DWORD dwDeviceMode;
    };
    // Mode and bits together choose one device mode bit. Pairs without one, such as mode 2 with 24
    // bits or mode 4 with 16, are still accepted and put 0 in the block.
    const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 4, 8}, {2, 8, 16}, {2, 16, 32}, {2, 24, 0}, {3, 8, 1},
                          {4, 8, 64}, {4, 16, 0}, {4, 24, 128}, {4, 32, 256}, {4, 48, 512}, {5, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.dwMode << " bits " << int(c.bBits));
        SENDIMAGEINFORMATION_VER200 info = Description(c.dwMode, c.bBits, 1000, 500);
        ASSERT_EQ(QVSendImageInfo(0, &dwHandle, &info), 0);
        const BYTE* b = pItem->bySendImageInfo;
        EXPECT_EQ(b[2], 100);
        EXPECT_EQ(b[3], 36);
        EXPECT_EQ(GetBigEndian32(b + 4), c.dwDeviceMode);
        EXPECT_EQ(GetBigEndian32(b + 8), 1000u);
        EXPECT_EQ(GetBigEndian32(b + 12), 500u);
        // The byte size is bits x width / 8 x height: 1 bit gives 125 x 500 = 62500, and 48 bits
        // give 6000 x 500 = 3000000. A width of 1000 divides evenly at each depth used, so no line
        // ends in a partial byte.
        EXPECT_EQ(GetBigEndian32(b + 16), c.bBits * 1000u / 8 * 500u);
    }
    EXPECT_TRUE(pIo->exchanges.empty()) << "the description waits for the job start";
}

// A size that leaves 32 bits would describe a wrapped, small image to the device.
TEST_F(ImageSendBack, RefusedDescriptionsLeaveTheBlock)
{
    SENDIMAGEINFORMATION_VER200 good = Description(2, 8, 1000, 500);
    // An accepted description comes first, so the comparison below is against a filled block and
    // not an empty one.
    ASSERT_EQ(QVSendImageInfo(0, &dwHandle, &good), 0);
    BYTE before[36];
    std::memcpy(before, pItem->bySendImageInfo, sizeof before);
    SENDIMAGEINFORMATION_VER200 version = good;
    version.Version = 100;
    const SENDIMAGEINFORMATION_VER200 refused[] = {
        version,
        Description(6, 8, 10, 10),
        Description(4, 48, 0x10000, 0x10000),  // 393216 bytes a line x 65536 lines
        Description(4, 255, 0x20000000, 1),    // bits x width alone leaves 32 bits
    };
    for (const SENDIMAGEINFORMATION_VER200& r : refused) {
        // The call takes a pointer to non-const, so each const entry is copied first.
        SENDIMAGEINFORMATION_VER200 info = r;
        EXPECT_EQ(QVSendImageInfo(0, &dwHandle, &info), -2005);
        EXPECT_EQ(std::memcmp(before, pItem->bySendImageInfo, sizeof before), 0);
    }
    EXPECT_EQ(QVSendImageInfo(0, &dwHandle, nullptr), -2005);
    // No device was opened under this handle, so the answer is -2019 even though the description
    // is good.
    DWORD dwUnknown = 9;
    EXPECT_EQ(QVSendImageInfo(0, &dwUnknown, &good), -2019);
}

TEST_F(ImageSendBack, ChunksAreHeldInOrderUntilTheNextStart)
{
    BYTE first[10], second[20];
    // The two chunks share no values, so a swapped or overwritten chunk cannot pass the
    // comparisons.
    for (int i = 0; i < 10; ++i) first[i] = static_cast<BYTE>(i);
    for (int i = 0; i < 20; ++i) second[i] = static_cast<BYTE>(100 + i);
    ASSERT_EQ(QVStartSend(0, &dwHandle), 0);
    ASSERT_EQ(QVSendImageData(0, &dwHandle, first, 10), 0);
    // A null pointer is accepted with a length of 0 and adds nothing between the two chunks.
    ASSERT_EQ(QVSendImageData(0, &dwHandle, nullptr, 0), 0);
    ASSERT_EQ(QVSendImageData(0, &dwHandle, second, 20), 0);
    ASSERT_EQ(pItem->dwSendImageSize, 30u);
    EXPECT_EQ(std::memcmp(pItem->pSendImageData, first, 10), 0);
    EXPECT_EQ(std::memcmp(pItem->pSendImageData + 10, second, 20), 0);
    ASSERT_EQ(QVStartSend(0, &dwHandle), 0);
    EXPECT_EQ(pItem->dwSendImageSize, 0u);
    EXPECT_EQ(pItem->pSendImageData, nullptr);
}

// A held size near the 32-bit limit: the sum would wrap to a small buffer that the
// copy of the held bytes then overruns.
TEST_F(ImageSendBack, HeldSizePlusLengthPast32BitsIsRefused)
{
    // The item holds this buffer from here on; the test does not free it.
    BYTE* pHeld = new BYTE[16]();
    pItem->pSendImageData = pHeld;
    // Only 16 bytes are really there. Adding 16 to this size gives 2^32 + 8, which wraps to 8.
    pItem->dwSendImageSize = 0xFFFFFFF8u;
    BYTE more[16] = {};
    EXPECT_EQ(QVSendImageData(0, &dwHandle, more, sizeof more), -2006);
    // The refusal must leave the held bytes as they were: same buffer, same size.
    EXPECT_EQ(pItem->pSendImageData, pHeld);
    EXPECT_EQ(pItem->dwSendImageSize, 0xFFFFFFF8u);
    // Makes the size match the real allocation again before the fixture is torn down.
    pItem->dwSendImageSize = 16;
}

// Without read-back mode the job start sends nothing and keeps the bytes.
TEST_F(ImageSendBack, DownloadOnlyForReadBackJobs)
{
    // 4 x 2 pixels at 8 bits are 8 bytes, the exact size of the image sent below.
    SENDIMAGEINFORMATION_VER200 info = Description(2, 8, 4, 2);
    ASSERT_EQ(QVSendImageInfo(0, &dwHandle, &info), 0);
    BYTE image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(QVSendImageData(0, &dwHandle, image, sizeof image), 0);
    // Having nothing to send is not a failure, so the job start can go on.
    EXPECT_TRUE(SendPendingImage(pItem));
    EXPECT_TRUE(pIo->exchanges.empty());
    EXPECT_EQ(pItem->dwSendImageSize, 8u);

    pItem->blReadMode = 1;
    // One reply for the description and one for the image data, which must go out in that order.
    pIo->replies.push_back({});
    pIo->replies.push_back({});
    EXPECT_TRUE(SendPendingImage(pItem));
    ASSERT_EQ(pIo->exchanges.size(), 2u);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[0]), 0x009A);
    EXPECT_EQ(DataTypeOf(pIo->exchanges[1]), 0x0000);
    EXPECT_EQ(pIo->exchanges[1].sent, std::vector<BYTE>(image, image + 8));
    // Once sent, the bytes are no longer held, so a later job start cannot send them again.
    EXPECT_EQ(pItem->pSendImageData, nullptr);
}

}  // namespace
