// The encoder's colour tables at 12 fraction bits: each table is its coefficient times
// the value, the blue tables of Cb and Cr carry the 128 offset.
#include <gtest/gtest.h>

#include <cstdint>

#include "imagelib/jpeg/jpg_encoder.h"

namespace {

TEST(JpegColourTables, CoefficientsAndOffsets)
{
    static int32_t t[3][3][256];
    jpgCreateRGBToYCbCr(t, 12);
    const int32_t K[3][3] = {{1225, -690, 2048}, {2404, -1356, -1714}, {467, 2048, -332}};
    for (int src = 0; src < 3; ++src)
        for (int comp = 0; comp < 3; ++comp) {
            const int32_t offset = src == 2 && comp > 0 ? 524288 : 0;
            for (int i : {0, 1, 128, 255})
                EXPECT_EQ(t[src][comp][i], K[src][comp] * i + offset) << src << "/" << comp << "/" << i;
        }
    // A white pixel comes out at Y 255 and neutral chroma, 12 fraction bits.
    EXPECT_EQ((t[0][0][255] + t[1][0][255] + t[2][0][255] + 2048) >> 12, 255);
    EXPECT_EQ((t[0][1][255] + t[1][1][255] + t[2][1][255] + 2048) >> 12, 128);
}

}  // namespace
