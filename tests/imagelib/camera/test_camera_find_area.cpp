/*
 * Exercises the two camera crop entries, which share one signature, through a function pointer,
 * together with the paper threshold and the list of fine skew angles. RunCrop builds the record,
 * switches AutoCrop on and calls the entry; the Crop it fills owns the resulting image and frees
 * it when the test leaves scope. The output pointer is both input and output: a successful call
 * releases the block it finds there and stores a new one, while a refused call must leave it as it
 * was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera_fixtures.h"
#include "imagelib/camera/camera_entries.h"
#include "imagelib/camera/camera_frame.h"
#include "imagelib/services/allocator.h"

namespace {

using cameratest::PhotoPage;
using cameratest::Record;

using Entry = int32_t (*)(const uint8_t*, int32_t, int32_t, uint16_t, uint8_t**, int32_t*, int32_t*, NIDATA*);
const Entry kEntries[] = {CropDeskewForCameraFindArea, CropDeskewForCameraFindArea2};

TEST(CameraFindArea, RefusesBadInputBeforeTouchingTheOutput)
{
    // One byte a pixel is enough even for the 24 and 32-bit cases, because these calls must be
    // refused before the pixels are read.
    const std::vector<uint8_t> img(64 * 64, 200);
    struct Case {
        int32_t w, h;
        uint8_t bits, mode;
        int32_t rc;
    };
    const Case cases[] = {
        {0, 64, 8, 2, -4003}, {64, 0, 8, 2, -4003}, {64, 64, 1, 1, -4002}, {64, 64, 32, 8, -4002},
        {64, 64, 8, 4, -4002},  // a colour layout on 8-bit rows
        {64, 64, 24, 2, -4002},
    };
    for (Entry entry : kEntries)
        for (const Case& c : cases) {
            NIDATA ni = Record(c.bits, c.mode);
            uint8_t marker = 0;
            // The output points at a stack byte, so an entry that released the old image before
            // checking its input would free memory that never came from the allocator.
            uint8_t* out = &marker;
            int32_t ow = -1, oh = -1;
            EXPECT_EQ(entry(img.data(), c.w, c.h, 300, &out, &ow, &oh, &ni), c.rc) << c.w << " " << int(c.bits);
            EXPECT_EQ(out, &marker);
        }
}

TEST(CameraFindArea, PaperThresholdFromTheCentreMode)
{
    struct Case {
        uint8_t mode;
        int32_t th;
    };
    // On an even image the mode is simply the pixel value. Modes 50 and 128 both give 128, the
    // lowest threshold here; lighter pages raise it, yet it stays below their mode.
    for (const Case& c : {Case{200, 154}, Case{50, 128}, Case{128, 128}, Case{255, 181}}) {
        const std::vector<uint8_t> img(16 * 16, c.mode);
        int32_t mode = -1;
        EXPECT_EQ(CameraPaperThreshold(img.data(), 16, 16, &mode), c.th) << int(c.mode);
        EXPECT_EQ(mode, c.mode);
    }
}

TEST(CameraFindArea, FineSkewStepsAlternateOutward)
{
    const std::vector<double> steps = CameraSkewSteps();
    ASSERT_EQ(steps.size(), 49u);
    EXPECT_EQ(steps[0], 0.0);
    // After the leading 0 the angles come in pairs: i = 1 and 2 give 0.2 and -0.2, and i = 47 and
    // 48 give 4.8 and -4.8, so 1 + 2 * 24 = 49 entries.
    for (size_t i = 1; i < steps.size(); i += 2) {
        const double step = 0.2 * double((i + 1) / 2);
        EXPECT_NEAR(steps[i], step, 1e-9) << i;
        EXPECT_EQ(steps[i + 1], -steps[i]) << i;  // plus first, so it keeps a tie
    }
}

// Owns the image in out. Pass it by reference, as RunCrop does, since a copy would free the same
// block a second time. The record is not set until RunCrop fills it.
struct Crop {
    int32_t rc = 0, w = 0, h = 0;
    uint8_t* out = nullptr;
    NIDATA ni;
    ~Crop() { FreeMemory(out); }
};

void RunCrop(Entry entry, const std::vector<uint8_t>& img, int32_t w, int32_t h, bool colour, Crop& crop)
{
    crop.ni = colour ? Record(24, 4) : Record(8, 2);
    crop.ni.OutImage.AutoCrop = 1;
    crop.rc = entry(img.data(), w, h, 300, &crop.out, &crop.w, &crop.h, &crop.ni);
}

TEST(CameraFindArea, CutsAStraightPageOutOfItsBackground)
{
    const int32_t w = 480, h = 360, pw = 360, ph = 260;
    for (bool colour : {false, true}) {
        const std::vector<uint8_t> img = PhotoPage(w, h, pw, ph, 0, colour ? 3 : 1);
        Crop crop;
        RunCrop(CropDeskewForCameraFindArea, img, w, h, colour, crop);
        ASSERT_EQ(crop.rc, 0);
        EXPECT_NEAR(crop.w, pw, 12) << colour;
        EXPECT_NEAR(crop.h, ph, 12) << colour;
        EXPECT_EQ(+crop.ni.OutImage.OutMode, colour ? 4 : 2);
        EXPECT_EQ(+crop.ni.OutImage.ImageWidth, uint32_t(crop.w));
        // A gray run keeps the 0 that Record put there; a colour run must end with the full input
        // width and not that of a reduced working image.
        EXPECT_EQ(+crop.ni.InImage.Pixel, colour ? uint32_t(w) : 0u);  // back at the input's size
    }
}

TEST(CameraFindArea, ElongatedImagesFitTheSearchBuffers)
{
    // 300 x 3000: a turn by 10 degrees needs about twice the room of the first angle.
    // An even page is kept whole: the output is never empty and no larger than the
    // page turned by any angle.
    for (Entry entry : kEntries)
        for (auto size : {std::pair<int32_t, int32_t>{300, 3000}, {4, 4}, {4, 700}, {700, 5}}) {
            SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
            const std::vector<uint8_t> img(size_t(size.first) * size.second, 220);
            Crop crop;
            RunCrop(entry, img, size.first, size.second, false, crop);
            ASSERT_EQ(crop.rc, 0);
            ASSERT_NE(crop.out, nullptr);
            // No turn makes a page wider or higher than its diagonal: for 300 x 3000 that is about
            // 3015, and the 1 allows for rounding.
            const double diagonal = std::hypot(size.first, size.second) + 1;
            EXPECT_GT(crop.w, 0);
            EXPECT_GT(crop.h, 0);
            EXPECT_LE(crop.w, diagonal);
            EXPECT_LE(crop.h, diagonal);
            EXPECT_EQ(+crop.ni.OutImage.ImageWidth, uint32_t(crop.w));
            EXPECT_EQ(+crop.ni.OutImage.ImageHeight, uint32_t(crop.h));
        }
}

TEST(CameraFindArea, TinyPagesAreRefusedWithNoSizeWritten)
{
    // One buffer serves every case; the largest, 3 x 700 in colour, reads at most 6300 of its
    // 18900 bytes. Each size has a side below 4, whereas 4 x 4 is accepted in the test above.
    const std::vector<uint8_t> img(3 * 9 * 700, 220);
    for (Entry entry : kEntries)
        for (auto size : {std::pair<int32_t, int32_t>{1, 1}, {2, 3}, {7, 1}, {1, 9}, {3, 3}, {3, 700}, {700, 2}})
            for (bool colour : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.first << "x" << size.second << (colour ? " colour" : ""));
                NIDATA ni = colour ? Record(24, 4) : Record(8, 2);
                ni.OutImage.AutoCrop = 1;
                ni.OutImage.ImageWidth = ni.OutImage.ImageHeight = 77;
                uint8_t marker = 0;
                uint8_t* out = &marker;
                int32_t ow = 55, oh = 66;
                EXPECT_EQ(entry(img.data(), size.first, size.second, 300, &out, &ow, &oh, &ni), -4003);
                EXPECT_EQ(out, &marker);
                EXPECT_EQ(ow, 55);
                EXPECT_EQ(oh, 66);
                EXPECT_EQ(+ni.OutImage.ImageWidth, 77u);
                EXPECT_EQ(+ni.OutImage.ImageHeight, 77u);
            }
}

TEST(CameraFindArea, TurnedPagesComeOutUpright)
{
    struct Case {
        Entry entry;
        int32_t w, h;
        double degrees;
    };
    const int32_t pw = 400, ph = 300;
    // Cropping without turning would fail here: the upright box round a 400 x 300 page turned by 4
    // degrees is about 420 x 327, beyond the tolerance of 16. The angles for the second entry, 2
    // and -1.6, are multiples of the 0.2 degree step.
    for (const Case& c : {Case{CropDeskewForCameraFindArea, 560, 460, 4}, Case{CropDeskewForCameraFindArea, 560, 460, -3},
                          Case{CropDeskewForCameraFindArea2, 700, 620, 2}, Case{CropDeskewForCameraFindArea2, 700, 620, -1.6}}) {
        const std::vector<uint8_t> img = PhotoPage(c.w, c.h, pw, ph, c.degrees);
        Crop crop;
        RunCrop(c.entry, img, c.w, c.h, false, crop);
        ASSERT_EQ(crop.rc, 0);
        EXPECT_NEAR(crop.w, pw, 16) << c.degrees;
        EXPECT_NEAR(crop.h, ph, 16) << c.degrees;
    }
}

TEST(CameraFindArea, ReleasesTheImageItFindsInTheOutput)
{
    const std::vector<uint8_t> img = PhotoPage(400, 300, 300, 200, 0);
    Crop crop;
    crop.out = static_cast<uint8_t*>(AllocateMemory(nullptr, 100, 0));  // leak check catches a lost block
    RunCrop(CropDeskewForCameraFindArea, img, 400, 300, false, crop);
    EXPECT_EQ(crop.rc, 0);
    EXPECT_NE(crop.out, nullptr);
}

}  // namespace
