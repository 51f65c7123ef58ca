// Lineart conversion (see lineart_conversion.h). The library binarises the page in the
// page buffer itself: its 1-bit result is smaller than the gray page it replaces. A
// page is never handed on as lineart unless the binarisation succeeded.
#include "backend/acquisition/lineart_conversion.h"

#include <cstring>

#include "backend/acquisition/qv_image_proc.h"
#include "backend/backend_globals.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Turns a gray page in the scanner's page buffer into SANE lineart, in place. ConvertImageFormat
// drives the work: it leaves early unless lineart is the one output still owed, describes the page
// in a NIDATA, lets KZ_lThreshold work on the buffer, then reads the new geometry back from that
// same NIDATA and inverts the bits. The caller's Image_Info is replaced only after the size check
// has passed, so a failed conversion leaves the old description in place.
constexpr uint8_t kDefaultSensitivity = 20;

bool IsFeeder(int source)
{
    return source == QV_ADF || source == QV_ADF_REAR || source == QV_ADF_DUPLEX;
}

uint8_t ScanTypeOf(int source)
{
    switch (source) {
    case QV_ADF: return 1;
    case QV_ADF_DUPLEX: return 2;
    case QV_ADF_REAR: return 3;
    default: return 0;  // flatbed and transparency
    }
}

// Feeder background colour and the source's maximum width at the page's resolution.
void DescribeSource(const Qorvane_Scanner* s, uint16_t resolution, NIInImage& in)
{
    const bool feeder = IsFeeder(s->source_mode);
    uint32_t maxWidth;
    bool white;
    if (g_bNewQvApi) {
        const DEVICEABILITY_VER200& a = s->newAbility;
        // White means the three channels average at least 128: 130 + 130 + 124 = 384 passes, 128 +
        // 128 + 127 = 383 does not.
        white = a.FrontADFBackground_R + a.FrontADFBackground_G + a.FrontADFBackground_B >= 384;
        maxWidth = feeder ? a.ADFMaxWidth : a.FlatbedMaxWidth;
    } else {
        const SCANNERABILITYEX& a = s->ability_ex;
        // Zero and every odd value count as white; an even non-zero value such as 2 counts as
        // black.
        white = a.bBackgroundColor == 0 || (a.bBackgroundColor & 1) != 0;
        maxWidth = feeder ? a.ADFMaxWidth : a.FlatbedMaxWidth;
    }
    // Other sources keep the 0 that InitialNiData's memset left in this field.
    if (feeder)
        in.BackgroundColor = white ? 255 : 0;
    // The ability's width is scaled from a base of 300: 2550 at resolution 600 gives 600 * 2550 /
    // 300 = 5100. Multiplying first matters, because 200 / 300 alone would be 0 in integers.
    in.ScanTypeMaxWidth = static_cast<uint16_t>(uint32_t{resolution} * maxWidth / 300);
}

SANE_Status Done(SANE_Status st)
{
    DBG(2, "<=ConvertImageFormat(), status = %s\n", get_error_string(st));
    return st;
}

}  // namespace

void InitialNiData(const Qorvane_Scanner* s, NIDATA* pNidata, const Image_Info& imageInfo)
{
    DBG(2, "=>InitialNiData()\n");
    std::memset(pNidata, 0, sizeof *pNidata);
    NIInImage& in = pNidata->InImage;
    in.ScanType = ScanTypeOf(s->source_mode);
    in.CurPages = static_cast<uint16_t>(s->page + 1);
    // A depth other than these three leaves ScanMode and SamplePerPixel at 0.
    switch (imageInfo.BitsPerPixel) {
    case 24: in.ScanMode = kModeRGB; in.SamplePerPixel = 3; break;
    case 8: in.ScanMode = kModeGray; in.SamplePerPixel = 1; break;
    case 1: in.ScanMode = kModeBW; in.SamplePerPixel = 1; break;
    default: break;
    }
    in.BitsPerPixel = static_cast<uint8_t>(imageInfo.BitsPerPixel);
    in.XRes = in.YRes = imageInfo.Resolution;
    in.Pixel = imageInfo.Width;
    in.Line = imageInfo.Height;
    in.BytesPerLine = imageInfo.BytesPerLine;
    DescribeSource(s, imageInfo.Resolution, in);
    DBG(2, "<=InitialNiData()\n");
}

void UpdateImageInfo(const NIDATA& descriptor, Image_Info* pImageInfo)
{
    DBG(2, "=>UpdateImageInfo()\n");
    if (pImageInfo) {
        const NIOutImage& out = descriptor.OutImage;
        // A zero size means the library reported none, so the scanned one stays. Width has to be
        // settled before the switch, which derives the line length from it.
        if (out.ImageWidth != 0)
            pImageInfo->Width = out.ImageWidth;
        if (out.ImageHeight != 0)
            pImageInfo->Height = out.ImageHeight;
        switch (out.OutMode) {
        case kModeRGB:
            pImageInfo->BitsPerPixel = 24;
            pImageInfo->BytesPerLine = 3 * pImageInfo->Width;
            break;
        case kModeGray:
            pImageInfo->BitsPerPixel = 8;
            pImageInfo->BytesPerLine = pImageInfo->Width;
            break;
        case kModeBW:
            pImageInfo->BitsPerPixel = 1;
            // A line length given by the library wins, as it may include padding. Otherwise the
            // width is rounded up to whole bytes: 2481 pixels need (2481 + 7) / 8 = 311.
            pImageInfo->BytesPerLine = out.BW.BytesPerLine != 0 ? out.BW.BytesPerLine
                                                                : (pImageInfo->Width + 7) / 8;
            break;
        default:
            break;
        }
    }
    DBG(2, "<=UpdateImageInfo()\n");
}

void InvertImage(uint8_t* pImage, uint64_t dwImageSize)
{
    // Padding bits at the end of a line are flipped along with the pixels.
    for (uint64_t i = 0; i < dwImageSize; ++i)
        pImage[i] = static_cast<uint8_t>(~pImage[i]);
}

SANE_Status ConvertImageFormat(Qorvane_Scanner* s, Image_Info* pImageInfo, uint8_t bDestMode)
{
    DBG(2, "=>ConvertImageFormat()\n");
    // A mode of 1 qualifies; 3 (lineart and gray) does not, because the gray page must still be
    // sent from this buffer before it is overwritten.
    const bool lineartOnly = (bDestMode & 0x01) && !(bDestMode & 0x06);
    if (!lineartOnly || pImageInfo->BitsPerPixel == 1)
        return Done(SANE_STATUS_GOOD);

    BUFFER& b = s->driver_buffer;
    NIDATA ni;
    InitialNiData(s, &ni, *pImageInfo);
    b.pData = b.pBuffer;
    DBG(3, "Binarization, Method = %d\n", s->adv_setting.BW.Binarization);

    DBG(3, "=>KZ_lThreshold()\n");
    // This is a reference, so a value outside 1 to 30 is corrected in the scanner's settings
    // themselves and stays corrected for later pages.
    uint8_t& sensitivity = s->adv_setting.BW.Sensitivity;
    if (sensitivity < 1 || sensitivity > 30)
        sensitivity = kDefaultSensitivity;
    DBG(3, "Sensitivity = %d\n", sensitivity);
    int64_t status = 0;
    void* out = b.pData;
    const int64_t rc = KZ_lThreshold(b.pData, &out, &ni, sensitivity, &status);
    DBG(3, "<=KZ_lThreshold(), status = %ld, %ld\n", static_cast<long>(rc), static_cast<long>(status));
    if (rc == kImageLibMissingCall) {
        // Without the threshold there is no lineart; the gray page is not sent as such.
        DBG(1, "ConvertImageFormat: the image library has no lThreshold\n");
        return Done(SANE_STATUS_UNSUPPORTED);
    }
    if (rc != 0) {
        // The status code says why; a failure that left it 0 is still a failure.
        SANE_Status st = GetSaneStatus(ERR_TYPE_VELTRO, &status);
        if (st == SANE_STATUS_GOOD)
            st = SANE_STATUS_IO_ERROR;
        return Done(st);
    }

    Image_Info result = *pImageInfo;
    UpdateImageInfo(ni, &result);
    // AcquirePage uses this depth to strike lineart off the outputs still owed.
    result.BitsPerPixel = 1;
    const uint64_t bytes = uint64_t{result.Height} * result.BytesPerLine;
    // Passing this check also means the byte count fits the 32-bit dwDataSize and that InvertImage
    // stays inside the buffer.
    if (bytes > b.dwBufferSize) {
        DBG(1, "ConvertImageFormat: the library reports %lu bytes for a %u-byte buffer\n",
            static_cast<unsigned long>(bytes), b.dwBufferSize);
        return Done(SANE_STATUS_IO_ERROR);
    }
    *pImageInfo = result;
    b.pData = b.pBuffer;
    b.dwDataSize = static_cast<uint32_t>(bytes);
    InvertImage(b.pBuffer, b.dwDataSize);
    return Done(SANE_STATUS_GOOD);
}
