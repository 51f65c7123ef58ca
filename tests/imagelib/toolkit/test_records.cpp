// Descriptor initialisers, owner setters, angle constants and the growth rule.
#include <gtest/gtest.h>

#include <cstring>

#include "counting_allocator.h"
#include "imagelib/toolkit/buffer_growth.h"
#include "imagelib/toolkit/records.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Checks how descriptors are filled and how their buffers grow. The initialisers and owner setters
// only store fields, and zrGrowBuf later reads the size and storage kind from them to decide
// whether and how to allocate. The growth tests use CountingAllocator to force failures and to
// confirm that no block is left over.
TEST(Records, InitialisersStoreEveryFieldAndReadTheDoublesAtCallTime)
{
    ZRBuf buf;
    // The 0x5A pattern makes a field the initialiser skipped stand out. A count of 128 beside a
    // null buffer is stored as given.
    std::memset(&buf, 0x5A, sizeof(buf));
    zrInitBuf(&buf, nullptr, 0, 128, 77, 1);
    EXPECT_EQ(buf.cpBuf, nullptr);
    EXPECT_EQ(buf.iBufSize, 0);
    EXPECT_EQ(buf.iDataNumber, 128);
    EXPECT_EQ(buf.pOwnerTag, 77u);
    EXPECT_EQ(buf.iStorageKind, 1u);

    double scale = 1.0, low = 0.0, high = 128.0;
    ZRSignal signal;
    zrInitSignal(&signal, nullptr, 0, 0, &scale, &low, &high, 5, 77, 1);
    scale = low = high = -1;  // later changes do not reach the descriptor
    EXPECT_EQ(signal.dScale, 1.0);
    EXPECT_EQ(signal.dLow, 0.0);
    EXPECT_EQ(signal.dHigh, 128.0);
    EXPECT_EQ(signal.iNormMode, 5);
}

TEST(Records, OwnerSetterTouchesOnlyOwnerAndKind)
{
    uint8_t pixel = 9;
    ZRImage image{};
    image.ucpData = &pixel;
    image.iWidth = 3;
    image.ucBitsPerPixel = 8;
    zrImageSetOwner(&image, 42, ZR_STORAGE_PLAIN);
    EXPECT_EQ(image.ucpData, &pixel);
    EXPECT_EQ(image.iWidth, 3);
    EXPECT_EQ(image.zr_s_Buf.pOwnerTag, 42u);
    EXPECT_EQ(image.zr_s_Buf.iStorageKind, ZR_STORAGE_PLAIN);
}

TEST(Records, AngleConstantsAreSetOnce)
{
    zrInitAngleConstants();
    const ZRAngleConstants before = zrAngleConstants();
    zrInitAngleConstants();
    EXPECT_EQ(before.initialised, 1u);
    EXPECT_EQ(zrAngleConstants().radToDeg, 57.29577951308232);
    EXPECT_EQ(zrAngleConstants().pi, 3.141592653589793);
}

TEST(GrowthRule, ZeroFillClearsAGrownBlockAndAFailureKeepsTheOldOne)
{
    CountingAllocator counter;
    for (uint32_t kind : {ZR_STORAGE_TRACKED, ZR_STORAGE_PLAIN}) {
        ZRBuf buf{};
        zrBufSetOwner(&buf, 0x77, kind);
        ASSERT_EQ(zrGrowBuf(1, &buf, 16, 0, 0), ZR_SUCCESS);
        // The old block is filled with 0xEE, so the zero check over all 4096 bytes also shows that
        // old contents do not survive a zero-filled growth.
        std::memset(buf.cpBuf, 0xEE, 16);
        ASSERT_EQ(zrGrowBuf(1, &buf, 4096, kZrZeroFill, 0), ZR_SUCCESS);
        EXPECT_EQ(buf.iBufSize, 4096);
        for (int i = 0; i < 4096; ++i) ASSERT_EQ(static_cast<uint8_t*>(buf.cpBuf)[i], 0);
        void* kept = buf.cpBuf;
        CountingAllocator::FailAfter(0);
        // On failure the descriptor must still describe the old block; otherwise its owner would
        // lose the pointer or trust a wrong size.
        EXPECT_EQ(zrGrowBuf(1, &buf, 1 << 20, kZrZeroFill, 0), ZR_ERR_NOMEM);
        CountingAllocator::FailAfter(-1);
        EXPECT_EQ(buf.cpBuf, kept);
        EXPECT_EQ(buf.iBufSize, 4096);
        // A large enough block is kept; the descriptor never shrinks.
        EXPECT_EQ(zrGrowBuf(1, &buf, 8, 0, 0), ZR_SUCCESS);
        EXPECT_EQ(buf.iBufSize, 4096);
        // Plain blocks belong to the test, while the tracked one stays allocated until
        // FreeOwnerBlocks releases its tag. Both must be gone before the live count is read.
        if (kind == ZR_STORAGE_PLAIN) FreeMemory(buf.cpBuf);
    }
    FreeOwnerBlocks(1, 0, 0x77);
    EXPECT_EQ(CountingAllocator::Live(), 0);
}

TEST(GrowthRule, OtherKindsAreRefusedOrGrownPlainlyAsAsked)
{
    ZRBuf buf{};
    zrBufSetOwner(&buf, 0x77, 3);
    // The last argument decides what happens to a kind that is neither tracked nor plain: a
    // nonzero value is returned as the error and nothing is allocated, while 0 grows the buffer as
    // a plain block, which FreeMemory then releases.
    EXPECT_EQ(zrGrowBuf(1, &buf, 16, 0, ZR_ERR_RANGE), ZR_ERR_RANGE);
    EXPECT_EQ(buf.cpBuf, nullptr);
    EXPECT_EQ(zrGrowBuf(1, &buf, 16, 0, 0), ZR_SUCCESS);
    EXPECT_NE(buf.cpBuf, nullptr);
    FreeMemory(buf.cpBuf);
}

}  // namespace
