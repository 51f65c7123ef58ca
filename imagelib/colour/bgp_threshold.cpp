// Candidate masks of the background module: fixed threshold and dynamic threshold.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_steps.h"
#include "imagelib/colour/bgp_tables.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/threshold/orvel.h"

namespace {

// Builds the candidate mask of a page at the mask's own resolution. bgpThreshold samples the page
// through position tables and writes one of two values per mask pixel, from either a brightness
// test or a single bit. bgpExtractForegroundDT first has DoOrvel make a 1-bit image in a scratch
// block, brings its rows to the expected spacing, and passes it to bgpThreshold, so both ways end
// in the same sampling loop.
bool ValidImage(const BgpImage& s)
{
    return s.data && (s.channels == 1 || s.channels == 3 || s.channels == 4) && uint32_t(s.sequence) <= 5 &&
           s.height >= 1 && s.width >= 1 && s.xRes >= 50 && s.bytesPerLine >= 1 && s.yRes >= 50;
}

bool ValidMask(const BgpPlane& m)
{
    return m.data && m.height >= 1 && m.width >= 1 && m.res >= 50 && m.bytesPerLine >= 1;
}

// A result of 0 means that the channel order has no matching mode, and the caller then refuses the
// page. Gray pages are accepted before the sequence is looked at.
uint8_t DoOrvelMode(const BgpImage& s)
{
    if (s.channels == 1) return kModeGray;
    switch (s.sequence) {
    case 1: return kModeRGB;
    case 2: return kModeRGBPad;
    case 5: return kModePadRGB;
    default: return 0;
    }
}

}  // namespace

int32_t bgpThreshold(const BgpImage& src, int32_t bits, const BgpPlane& mask, uint8_t high, uint8_t low,
                     int32_t threshold)
{
    BGP_LOG(0x80000004, "In\n");
    if (!ValidImage(src) || !ValidMask(mask) || (bits != 8 && bits != 1)) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    int32_t pos[4] = {0, 1, 2, 0};
    bgpGetRGBChannelSequence(src.channels, src.sequence, pos);
    // A 1-bit page at the mask's resolution is read column for column; its last bit
    // repeats to the end of a longer mask row.
    const bool direct = bits == 1 && src.xRes == mask.res;
    const int64_t rowBits = int64_t(src.bytesPerLine) * 8;
    BgpTable cols, rows;
    // In the direct case the column table stays unbuilt and must not be indexed; the loop below
    // reads it only when direct is false.
    int32_t rc = direct ? kBgpSuccess : cols.Build(mask.res, src.xRes, mask.width, src.width);
    if (rc == kBgpSuccess) rc = rows.Build(mask.res, src.yRes, mask.height, src.height);
    if (rc != kBgpSuccess) return rc;
    for (int32_t y = 0; y < mask.height; ++y) {
        const uint8_t* row = src.data + int64_t(rows[y]) * src.bytesPerLine;
        uint8_t* out = mask.data + int64_t(y) * mask.bytesPerLine;
        for (int32_t x = 0; x < mask.width; ++x) {
            if (bits == 1) {
                // The limit is the row's full bit count including padding bits, not the page
                // width, so a longer mask row stays inside the source row.
                const int64_t c = direct ? std::min<int64_t>(x, rowBits - 1) : cols[x];
                // The leftmost pixel is the highest bit: column 10 is byte 1, mask 0x80 >> 2 =
                // 0x20. The threshold plays no part for 1-bit pages.
                out[x] = (row[c >> 3] & (0x80 >> (c & 7))) ? high : low;
                continue;
            }
            const uint8_t* px = row + int64_t(cols[x]) * src.channels;
            // Green counts twice, and comparing with four times the threshold saves the division:
            // 100, 150, 110 sums to 510, which is below 4 * 128 = 512 and gives low. A value equal
            // to the threshold gives high.
            const bool below = src.channels == 1 ? px[0] < threshold
                                                 : px[pos[0]] + 2 * px[pos[1]] + px[pos[2]] < 4 * threshold;
            out[x] = below ? low : high;
        }
    }
    BGP_LOG(0x80000004, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}

int32_t bgpExtractForegroundDT(const BgpImage& src, int32_t bits, const BgpPlane& mask, uint8_t white,
                               uint8_t black, int32_t level, int32_t maskThreshold)
{
    BGP_LOG(0x80000004, "In\n");
    if (!ValidImage(src) || !ValidMask(mask) || bits != 8) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // One resolution serves both directions here, so pages with unequal ones are turned down as
    // not supported rather than as wrong parameters.
    if (src.xRes != src.yRes) {
        BGP_WRONG_PARAMETERS();
        return kBgpNotSupported;
    }
    if (int64_t(src.bytesPerLine) != int64_t(src.width) * src.channels) {
        BGP_LOG(0x80000001, "Error!! Wrong parameters. Dynamice Threshold must run on BytesPerLine = Width x "
                            "nChannels.\n");
        return kBgpNotSupported;
    }
    const uint8_t mode = DoOrvelMode(src);
    if (!mode) {
        BGP_LOG(0x80000001, "Error!! Not support image format.\n");
        return kBgpNotSupported;
    }
    // The threshold states its rows in 16 bits.
    if (!BWRowLengthFits(uint64_t(src.width) / 8)) {
        BGP_LOG(0x80000001, "Error!! Rows too long for the threshold.\n");
        return kBgpNotSupported;
    }
    // The block is sized for rows rounded up to whole bytes, while the row length stated to
    // DoOrvel below is rounded down: a width of 1001 gives 126 here and 125 there. The repacking
    // after the call bridges that difference.
    const int64_t stride = (int64_t(src.width) + 7) / 8;
    auto* bitsImage = static_cast<uint8_t*>(bgpAllocateRetry(nullptr, uint64_t(stride) * src.height));
    if (!bitsImage) {
        BGP_LOG(0x80000001, "Error!! Allocate memory failed.\n");
        return kBgpNoMemory;
    }
    NIDATA ni{};
    ni.InImage.ScanMode = mode;
    ni.InImage.BitsPerPixel = uint8_t(8 * src.channels);
    ni.InImage.SamplePerPixel = uint8_t(src.channels);
    ni.InImage.Pixel = uint32_t(src.width);
    ni.InImage.Line = uint32_t(src.height);
    ni.InImage.ScanTypeMaxWidth = uint16_t(src.width);
    ni.InImage.XRes = uint16_t(src.xRes);
    ni.InImage.YRes = uint16_t(src.yRes);
    ni.InImage.BytesPerLine = uint32_t(src.width * src.channels);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    StateBWRowBytes(ni.OutImage.BW, uint64_t(src.width) / 8);
    ni.OutImage.BW.DyThreshold = uint8_t(level);
    int64_t status = 0;
    const int64_t rc = DoOrvel(bitsImage, src.data, &ni, src.height, &status, 0);
    // Either a negative return or a negative status counts as failure, and the scratch block has
    // to be released on this path too.
    if (rc < 0 || status < 0) {
        BGP_LOG(0x80000001, "Error!! Unknown.\n");
        bgpFreeScratch(bitsImage);
        return kBgpDynamicThresholdFailed;
    }
    // The row length is read back after the call, because the rows are laid out by what the
    // structure then says.
    const int64_t written = ni.OutImage.BW.BytesPerLine;
    if (int64_t(ni.OutImage.ImageWidth) != src.width || written != stride) {
        // Rows moving towards the end go last row first, rows moving back first row first.
        const int64_t keep = std::min(written, stride);
        const int64_t rows = std::min<int64_t>(ni.OutImage.ImageHeight, src.height);
        for (int64_t i = 0; i < rows; ++i) {
            // With 125 bytes written and a stride of 126, row 1 moves to bytes 126 to 250 and
            // would overwrite byte 250, the first of row 2, if it went before row 2.
            const int64_t y = written < stride ? rows - 1 - i : i;
            // Source and destination of one row can overlap, which memcpy does not allow.
            std::memmove(bitsImage + y * stride, bitsImage + y * written, size_t(keep));
            // The tail that no written byte covers is filled with set bits when white is 255,
            // since the call below turns set bits into white.
            std::memset(bitsImage + y * stride + keep, white == 255 ? 0xFF : 0x00, size_t(stride - keep));
        }
    }
    // The 1-bit image keeps the page's size and resolution, so bgpThreshold reads it column for
    // column when the mask has that resolution as well.
    const BgpImage page{bitsImage, 1, 0, src.width, src.height, int32_t(stride), src.xRes, src.yRes};
    const int32_t result = bgpThreshold(page, 1, mask, white, black, maskThreshold);
    bgpFreeScratch(bitsImage);
    BGP_LOG(0x80000004, "MSGOut: %d\n", result);
    return result;
}
