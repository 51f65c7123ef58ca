// The driver's own image-library entry points and the CVeltro bridge: counted
// initialisation that resets the codec once, debug set-up, version text, the Exif
// decoder, pass-through crop calls, and one lock around every library call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <thread>

#include "driver/pipeline/bridge/driver_veltro_exports.h"
#include "driver/pipeline/bridge/veltro_bridge.h"
#include "driver/support/debug_log.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpegcrop/crop_mode.h"
#include "tests/driver/pipeline/jpeg/device_jpeg_fixture.h"
#include "tests/driver/pipeline/jpeg/djpeg_oracle.h"

namespace {

using devjpeg::Bytes;

// The library's count, debug level and crop jobs are shared by the whole process, so each test
// starts from a closed library without jobs. A failed fatal check leaves a test early; TearDown
// still sets the count and the level back for the next one.
class DriverVeltro : public testing::Test {
protected:
    void SetUp() override
    {
        SetInitializeStatus(0);
        jpgKZReset(nullptr, 1);
    }
    void TearDown() override
    {
        SetInitializeStatus(0);
        SetDebugLevel(0);
    }
};

TEST_F(DriverVeltro, VersionTextIsCutToTheBufferWithoutTerminator)
{
    char buffer[24];
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetVeltroVersion(4, buffer), 4);
    EXPECT_EQ(std::string(buffer, 5), "1.2.X");
    std::memset(buffer, 'X', sizeof buffer);
    EXPECT_EQ(GetVeltroVersion(20, buffer), 8);
    EXPECT_STREQ(buffer, "1.2.17.0");
    EXPECT_EQ(buffer[19], 0);
    EXPECT_EQ(GetVeltroVersion(0, buffer), 0);
    EXPECT_EQ(GetVeltroVersion(8, nullptr), 0);
}

TEST_F(DriverVeltro, OnlyTheFirstInitializeAndTheLastTerminateResetTheCodec)
{
    uint8_t id = 0;
    int64_t status = 0;
    // Takes a fresh job, so each step below can tell from jpgKZJobOf whether the call released it.
    // A fatal check inside a lambda leaves only the lambda.
    auto takeJob = [&] {
        id = 0;
        ASSERT_EQ(jpgKZAssignedImageId(&id, &status), 0);
    };
    takeJob();
    EXPECT_EQ(InitializeLib(nullptr), 0);  // first: releases every crop job
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_EQ(jpgKZJobOf(id), nullptr) << "the first opening released the job";

    takeJob();
    EXPECT_EQ(InitializeLib(nullptr), 0);  // second: counts only
    EXPECT_EQ(GetInitializeStatus(), 2);
    EXPECT_NE(jpgKZJobOf(id), nullptr) << "the job kept";

    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_NE(jpgKZJobOf(id), nullptr) << "jobs kept while the library is open";

    EXPECT_EQ(TerminateLib(), 0);  // last: resets
    EXPECT_EQ(GetInitializeStatus(), 0);
    EXPECT_EQ(jpgKZJobOf(id), nullptr);
    EXPECT_EQ(TerminateLib(), 0);  // closed: resets again, no count below 0
    EXPECT_EQ(GetInitializeStatus(), 0);

    // A negative count is treated as closed, so the next opening gives 1 and not -2.
    SetInitializeStatus(-3);
    EXPECT_EQ(InitializeLib(nullptr), 0);
    EXPECT_EQ(GetInitializeStatus(), 1);
}

TEST_F(DriverVeltro, DebugModeSetsWordAndFolder)
{
    EXPECT_EQ(SetDebugMode(0, ""), 0);
    EXPECT_STREQ(GetDebugPath(), "./");
    EXPECT_TRUE(VeltroDebugSettingsMade());

    const std::string base = jpegoracle::TempDir() + "/veltro_debug";
    EXPECT_EQ(SetDebugMode(0, base.c_str()), 0);
    EXPECT_EQ(GetDebugPath(), base + "/");
    struct stat st;
    // This needs a folder that was not there before the test, and has to come before the call with
    // a non-zero word, which creates it.
    EXPECT_NE(stat(base.c_str(), &st), 0) << "a zero word creates nothing";

    EXPECT_EQ(SetDebugMode(0x40000005, base.c_str()), 0);
    EXPECT_EQ(stat(base.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Only the low part of 0x40000005 comes back as the level; the high bit does not count towards
    // it.
    EXPECT_EQ(GetDebugLevel(), 5u) << "the driver writes no debug images";
    EXPECT_EQ(IdentifyProductSetting(nullptr, nullptr, nullptr), 0);
}

TEST_F(DriverVeltro, JpegDecoderExifDecodesAndReadsTheExifTexts)
{
    const Bytes page = devjpeg::Page(64, 32, 3);
    NIDATA ni{};
    ni.InImage.ScanMode = kModeRGB;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = 64;
    ni.InImage.Line = 32;
    ni.InImage.BytesPerLine = 64 * 3;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.Color.Compression = 2;
    ni.OutImage.Color.JPEGQuality = 10;
    EXIFInfo exif{};
    std::strcpy(exif.Software, "scan app");
    std::strcpy(exif.Artist, "desk 4");
    void* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    ASSERT_EQ(JpegEncoderEXIF(page.data(), &stream, &ni, &exif, &size, &status), 0);

    NIDATA dec{};
    void* raster = nullptr;
    EXIFInfo got{};
    // size still holds the stream's length from the encoder, which the decoder takes as its input
    // length.
    EXPECT_EQ(JpegDecoderEXIF(stream, &raster, &dec, reinterpret_cast<char*>(&got), &size, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(got.Software, "scan app");
    EXPECT_STREQ(got.Artist, "desk 4");
    // The unary plus passes a copy of the value, because the macro takes its arguments by
    // reference and would otherwise bind to the field itself.
    EXPECT_EQ(+dec.InImage.Pixel, 64u);
    EXPECT_EQ(+dec.InImage.Line, 32u);
    ASSERT_NE(raster, nullptr);
    FreeMemory(raster);

    // A failing decode leaves the Exif buffer alone and reports the decoder's codes.
    std::memset(&got, 0x55, sizeof got);
    NIDATA bad{};
    // A length of zero makes the decode fail with -4007; the buffer filled with 0x55 then shows
    // whether anything was written to it.
    uint64_t zero = 0;
    raster = nullptr;
    EXPECT_EQ(JpegDecoderEXIF(stream, &raster, &bad, reinterpret_cast<char*>(&got), &zero, &status), -4007);
    EXPECT_EQ(static_cast<unsigned char>(got.Software[0]), 0x55);
    FreeMemory(stream);
}

TEST_F(DriverVeltro, CropCallsPassThePageThrough)
{
    Bytes image(40 * 30, 0x7E);
    NIDATA ni{};
    ni.InImage.Pixel = 40;
    ni.InImage.Line = 30;
    // The DocInfo's fields are cleared and the caller's bytes behind it are left alone.
    struct {
        // guard lies behind the record, so a write past the end of DocInfo changes its 0xAA bytes.
        // The same fill makes the clearing visible, as the fields start out non-zero.
        DocInfo info;
        unsigned char guard[256];
    } docInfo;
    std::memset(&docInfo, 0xAA, sizeof docInfo);
    void* out = nullptr;
    int64_t status = 9, request = 9;
    EXPECT_EQ(DeskewCrop(image.data(), &out, &ni, &docInfo.info, &status), 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 40u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 30u);
    EXPECT_EQ(status, 0);
    // No new image is handed out; the caller goes on with its own buffer, whose size is copied
    // into OutImage.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(docInfo.info.SkewedAngle, 0.0f);
    EXPECT_EQ(docInfo.info.BadPixelsCount, 0);
    EXPECT_TRUE(std::all_of(std::begin(docInfo.guard), std::end(docInfo.guard),
                            [](unsigned char b) { return b == 0xAA; }));
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0x7E; }));

    // The sizes checked are zeroed again before each call, so the 40 or 30 found afterwards comes
    // from that call and not from an earlier one.
    ni.OutImage.ImageWidth = ni.OutImage.ImageHeight = 0;
    EXPECT_EQ(DeskewCropCont(image.data(), nullptr, &ni, nullptr, &status, &request), 0);
    EXPECT_EQ(request, 0);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 30u);
    ni.OutImage.ImageWidth = 0;
    EXPECT_EQ(GetDeskewCropContImage(image.data(), &out, &ni, nullptr, &status, 0), 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 40u);
    ni.OutImage.ImageWidth = 0;
    EXPECT_EQ(EdgeCleanup(image.data(), &out, &ni, nullptr, &status), 0);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 40u);
}

TEST_F(DriverVeltro, BridgeInitialisesWithTheDriversDebugSettings)
{
    // The level and the path belong to the whole driver, so they are saved here and put back at
    // the end for other tests.
    const DWORD oldLevel = gdwDebugLevel;
    char oldPath[sizeof szSavePath];
    std::memcpy(oldPath, szSavePath, sizeof oldPath);
    const std::string folder = jpegoracle::TempDir() + "/drvlog/";
    std::snprintf(szSavePath, sizeof szSavePath, "%s", folder.c_str());

    gdwDebugLevel = 4;
    ASSERT_TRUE(CreateVeltroBridge());
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_EQ(GetDebugLevel(), 0u) << "levels up to 4 keep the library's log off";
    EXPECT_EQ(GetDebugPath(), folder);

    gdwDebugLevel = 6;
    ASSERT_TRUE(CreateVeltroBridge());  // a repeated start-up replaces the bridge
    // Still 1 and not 2: the old bridge gives up its opening when it is replaced, so the one
    // DeleteVeltroBridge below brings the count to 0.
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_EQ(GetDebugLevel(), 6u);
    DeleteVeltroBridge();
    EXPECT_EQ(pVeltro, nullptr);
    EXPECT_EQ(GetInitializeStatus(), 0);

    gdwDebugLevel = oldLevel;
    std::memcpy(szSavePath, oldPath, sizeof oldPath);
}

// The bridge puts the shared JPEG crop into the driver's pass-through mode: a crop call
// without a record leaves the page's job alone.
TEST_F(DriverVeltro, BridgeSetsTheCropPassThrough)
{
    // Switched off first, so that finding it on shows the bridge's work.
    jpgKZSetDriverCropMode(false);
    ASSERT_TRUE(CreateVeltroBridge());
    EXPECT_TRUE(jpgKZCropMode().passThrough);
    Bytes page(32 * 16, 0x33);
    NIDATA ni{};
    ni.InImage.ScanType = 1;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.Pixel = 32;
    ni.InImage.Line = 16;
    ni.InImage.BytesPerLine = 32;
    ni.InImage.XRes = ni.InImage.YRes = 100;
    int64_t status = 0;
    // This call opens a job and leaves its id in InternalUse, by which the job is found again
    // further down.
    ASSERT_EQ(pVeltro->Vitre_JpegCrop(page.data(), nullptr, &ni, nullptr, &status, 0, nullptr), 0);
    ASSERT_NE(ni.OutImage.InternalUse, 0);
    EXPECT_EQ(pVeltro->Vitre_JpegCrop(nullptr, nullptr, nullptr, nullptr, &status, 0, nullptr), 0);
    // pFirst being set shows that the call without a record, though it returned 0, did not empty
    // the job.
    EXPECT_NE(jpgKZJobOf(ni.OutImage.InternalUse)->pFirst, nullptr);
    DeleteVeltroBridge();
    jpgKZReset(nullptr, 1);
}

// The decode and the encode thread call the library at once; the bridge makes them take
// turns, so every strip and every page comes out as a lone caller gets it.
TEST_F(DriverVeltro, BridgeSerialisesConcurrentCodecCalls)
{
    CVeltro bridge;
    const uint32_t width = 96, height = 64;
    const Bytes page = devjpeg::Page(width, height, 1);
    const Bytes stream = devjpeg::Encode(page, width, height, 1, devjpeg::JpegStyle::kJfif);

    // Decodes the page in four strips of 16 lines, 1536 bytes each. The record is local to each
    // call, so the two threads share only the constant input, the bridge and the library behind
    // it. A failure gives an empty result, which differs from the reference.
    auto decodeAll = [&](CVeltro& b) {
        NIDATA ni{};
        Bytes out;
        for (uint16_t y = 0; y < height; y += 16) {
            ni.OutImage.Jpeg.JPEGDecodePosY = y;
            ni.OutImage.Jpeg.JPEGDecodeLines = 16;
            void* strip = nullptr;
            uint64_t size = stream.size();
            int64_t status = 0;
            if (b.Vitre_JpegDecoder(stream.data(), &strip, &ni, &size, &status) != 0) return Bytes();
            out.insert(out.end(), static_cast<uint8_t*>(strip), static_cast<uint8_t*>(strip) + 16 * width);
            b.Vitre_JFreeMemory(strip);
        }
        return out;
    };
    auto encodeAll = [&](CVeltro& b) {
        // One record serves all the calls, because it carries the job from one strip to the next.
        // A call with an image adds 16 lines; the last call, without one, finishes the page and
        // returns the stream together with the line count, 64.
        NIDATA ni{};
        ni.InImage.ScanType = 1;
        ni.InImage.ScanMode = kModeGray;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.SamplePerPixel = 1;
        ni.InImage.Pixel = width;
        ni.InImage.BytesPerLine = width;
        ni.InImage.XRes = ni.InImage.YRes = 300;
        ni.OutImage.OutMode = kModeGray | 0x2000;
        ni.OutImage.Gray.Compression = 2;
        ni.OutImage.Gray.JPEGQuality = 10;
        int64_t status = 0, lines = 0;
        for (uint32_t y = 0; y < height; y += 16) {
            ni.InImage.Line = 16;
            if (b.Vitre_JpegCrop(page.data() + y * width, nullptr, &ni, nullptr, &status, 0, nullptr) != 0)
                return Bytes();
        }
        void* jfif = nullptr;
        uint64_t size = 0;
        if (b.Vitre_JpegCrop(nullptr, &jfif, &ni, &size, &status, 0, &lines) != 0 || lines != int64_t(height))
            return Bytes();
        Bytes out(static_cast<uint8_t*>(jfif), static_cast<uint8_t*>(jfif) + size);
        b.Vitre_JFreeMemory(jfif);
        return out;
    };
    const Bytes decoded = decodeAll(bridge);
    const Bytes encoded = encodeAll(bridge);
    // A failed call returns an empty result, and two empty results compare equal, so the
    // references have to be checked before the loops rely on them.
    ASSERT_EQ(decoded.size(), size_t(width) * height);
    ASSERT_FALSE(encoded.empty());

    // Written by the decoder thread alone and read only after the join, so it needs no lock;
    // sameEncoded stays on the main thread.
    bool same = true;
    std::thread decoder([&] {
        for (int i = 0; i < 30; ++i) same = same && decodeAll(bridge) == decoded;
    });
    bool sameEncoded = true;
    for (int i = 0; i < 30; ++i) sameEncoded = sameEncoded && encodeAll(bridge) == encoded;
    decoder.join();
    EXPECT_TRUE(same);
    EXPECT_TRUE(sameEncoded);
}

}  // namespace
