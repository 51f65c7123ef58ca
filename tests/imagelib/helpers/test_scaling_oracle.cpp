// KZScaling beside ImageMagick on a smooth colour picture, as a sanity check of the
// resampling (the exact values are checked against the closed forms elsewhere):
// bilinear beside -filter Triangle -resize, the nearest-neighbour methods beside -sample.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"
#include "test_programs.h"

namespace {

using jpegtest::Image;

// Scales one generated picture with both programs and compares the results by signal-to-noise
// ratio. The picture reaches ImageMagick through files in the temporary folder and KZScaling
// straight from memory, as tight rows of three channels. Psnr relies on equal sizes, so the test
// checks the peer's size first, which also catches a failed command.
Image SmoothPicture(int width, int height)
{
    Image img{width, height, 3, jpegtest::Bytes(size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The sum stays within 128 plus or minus 110, so the clamp below flattens no peak.
                // Each channel has its own frequencies, so swapped channels would show up as
                // error.
                const double v = 128 + 60 * std::sin(x * (0.05 + 0.02 * c)) + 50 * std::cos(y * (0.04 + 0.015 * c));
                img.pixels[(size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(std::fmin(255, std::fmax(0, v))));
            }
    return img;
}

// Equal inputs return 99, as dividing by a zero error gives no finite ratio. The floor of 35 in
// the table allows a mean squared error of about 20.6, the floor of 30 about 65.
double Psnr(const jpegtest::Bytes& a, const jpegtest::Bytes& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    const double mse = sum / double(a.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

Image Magick(const Image& in, const std::string& operation, int width, int height)
{
    const std::string from = jpegtest::tempDir() + "/scale_in.ppm", to = jpegtest::tempDir() + "/scale_out.ppm";
    jpegtest::writePnm(from, in);
    // The exclamation mark makes ImageMagick ignore the aspect ratio; without it, 123x97 resized
    // to 200x60 would come out narrower than 200.
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "!";
    if (jpegtest::run(std::string(PELVOX_PROGRAM_CONVERT) + " " + from + " " + operation + " " + size + " " + to) != 0) return {};
    return jpegtest::readPnm(to);
}

jpegtest::Bytes Ours(const Image& in, int width, int height, int method)
{
    // Starting from null makes the library allocate the output, so the pixels are copied out and
    // the block is given back with FreeMemory.
    uint8_t* out = nullptr;
    EXPECT_EQ(KZScaling(in.pixels.data(), in.width, in.height, in.width * 3, 4, &out, width, height, width * 3, 4,
                        24, method),
              0);
    jpegtest::Bytes result(out, out + size_t(width) * height * 3);
    FreeMemory(out);
    return result;
}

TEST(ScalingBesideImageMagick, CloseOnASmoothPicture)
{
    const Image picture = SmoothPicture(123, 97);
    struct Case {
        const char* operation;
        int method, width, height;
        double minPsnr;
    } cases[] = {{"-filter Triangle -resize", 3, 246, 194, 35},
                 {"-filter Triangle -resize", 3, 41, 33, 35},
                 {"-filter Triangle -resize", 3, 200, 60, 35},
                 {"-sample", 1, 246, 194, 30},
                 {"-sample", 2, 246, 194, 30},
                 {"-sample", 1, 41, 33, 30},
                 {"-sample", 2, 41, 33, 30}};
    for (const Case& c : cases) {
        const Image peer = Magick(picture, c.operation, c.width, c.height);
        ASSERT_EQ(peer.pixels.size(), size_t(c.width) * c.height * 3) << c.operation;
        const double psnr = Psnr(Ours(picture, c.width, c.height, c.method), peer.pixels);
        EXPECT_GE(psnr, c.minPsnr) << c.operation << " method " << c.method << " to " << c.width << "x" << c.height;
        // Method and width together tell the rows apart; a repeated key would replace the earlier
        // value in the test report.
        RecordProperty(std::string("psnr_") + std::to_string(c.method) + "_" + std::to_string(c.width), std::to_string(psnr));
    }
}

}  // namespace
