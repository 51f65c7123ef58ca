// AlterImageResolution: the page's resolution change (see resolution_change.h). The
// page is checked against the buffers it moves between before any byte is written, so
// a failure leaves both the page buffer and its Image_Info as they were.
#include <cstdint>

#include "backend/acquisition/resolution_change.h"
#include "backend/binding/record_logging.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Brings a page to another resolution: the description is checked, the new geometry computed, and
// the pixels handed to DeleteXYPixel to shrink or InsertXYPixel to enlarge. The scalers get their
// own IP_IMAGEINFO, and the caller's Image_Info changes only after one has succeeded. Each return
// passes through Finish, which logs the record as it then stands.
SANE_Status Finish(SANE_Status st, const Image_Info& info)
{
    LogImageInfo(2, "[After :]\n", info);
    DBG(2, "<=AlterImageResolution()\n");
    return st;
}

// Depths other than 24 and 8 fall to lineart, so the caller must have refused unknown depths
// first.
uint8_t ModeOf(uint16_t bitsPerPixel)
{
    return bitsPerPixel == 24 ? 2 : (bitsPerPixel == 8 ? 1 : 0);
}

}  // namespace

SANE_Status AlterImageResolution(const uint8_t* pSrc, uint64_t dwSrcSize, uint8_t* pDest,
                                 uint64_t dwDestSize, Image_Info* pImageInfo, uint16_t nDestRes)
{
    Image_Info& info = *pImageInfo;
    DBG(2, "=>AlterImageResolution(), Src : %d, Dest : %d\n", info.Resolution, nDestRes);
    LogImageInfo(2, "[Before :]\n", info);
    if (nDestRes == info.Resolution)
        return Finish(SANE_STATUS_GOOD, info);

    const uint64_t bits = info.BitsPerPixel;
    const uint64_t pageBytes = uint64_t{info.Height} * info.BytesPerLine;
    // The zero tests must precede the divisions below. Rows may be padded but not short: 2550
    // lineart pixels need (2550 + 7) / 8 = 319 bytes.
    if (info.Resolution == 0 || nDestRes == 0 || (bits != 1 && bits != 8 && bits != 24) ||
        info.BytesPerLine < (uint64_t{info.Width} * bits + 7) / 8 || pageBytes > dwSrcSize) {
        DBG(1, "AlterImageResolution: the page does not match its description\n");
        return Finish(SANE_STATUS_INVAL, info);
    }
    // Sizes round down, and 64-bit products cannot overflow here. From 300 to 200 dpi, 2550 pixels
    // become 1700, in lineart rows of 213 bytes.
    const uint64_t width = uint64_t{nDestRes} * info.Width / info.Resolution;
    const uint64_t height = uint64_t{nDestRes} * info.Height / info.Resolution;
    const uint64_t bytesPerLine = (width * bits + 7) / 8;
    const bool reduce = nDestRes < info.Resolution;
    // The reducer writes whole source rows before it narrows them.
    const uint64_t needed = reduce ? pageBytes : height * bytesPerLine;
    // The UINT32_MAX limits keep the narrowing casts at the end lossless.
    if (width > UINT32_MAX || height > UINT32_MAX || bytesPerLine > UINT32_MAX || needed > dwDestSize) {
        DBG(1, "AlterImageResolution: the page at %d dpi does not fit its buffer\n", nDestRes);
        return Finish(SANE_STATUS_NO_MEM, info);
    }

    // A separate record is needed because InsertXYPixel rewrites the one it is given.
    IP_IMAGEINFO ip{};
    ip.Width = info.Width;
    ip.Length = info.Height;
    ip.mode = ModeOf(info.BitsPerPixel);
    ip.BitsPerPixel = static_cast<uint8_t>(info.BitsPerPixel);
    ip.XRes = ip.YRes = info.Resolution;
    ip.BytesPerLine = info.BytesPerLine;
    const int64_t rc = reduce ? DeleteXYPixel(pDest, pSrc, nDestRes, ip.Length, &ip)
                              : InsertXYPixel(pDest, pSrc, static_cast<int64_t>(width),
                                              static_cast<int64_t>(height), &ip);
    // DeleteXYPixel returns a line count and InsertXYPixel returns 0, so only a negative value
    // means failure for both.
    if (rc < 0) {
        DBG(1, "AlterImageResolution: the scaler's buffers cannot be had\n");
        return Finish(SANE_STATUS_NO_MEM, info);
    }

    info.Width = static_cast<uint32_t>(width);
    info.Height = static_cast<uint32_t>(height);
    info.BytesPerLine = static_cast<uint32_t>(bytesPerLine);
    info.Resolution = nDestRes;
    return Finish(SANE_STATUS_GOOD, info);
}
