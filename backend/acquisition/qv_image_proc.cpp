// Image-library call wrappers (see qv_image_proc.h).
#include "backend/acquisition/qv_image_proc.h"

#include <cstring>

#include "backend/binding/library_binding.h"

// Calls go through function pointers in g_Veltro, each tested right before use, so
// kImageLibMissingCall means that nothing ran and the output arguments were left alone.
// Thresholding and JPEG decoding also need an NIDATA record: the first edits the caller's, the
// second builds its own with DescribeJpegPage and can hand the library's changes back.
int64_t KZ_InitializeLib()
{
    if (!g_Veltro.InitializeLib)
        return kImageLibMissingCall;
    return g_Veltro.InitializeLib(nullptr);
}

int64_t KZ_TerminateLib()
{
    if (!g_Veltro.TerminateLib)
        return kImageLibMissingCall;
    return g_Veltro.TerminateLib();
}

int64_t KZ_FreeMemory(void* pBuffer)
{
    if (!g_Veltro.FreeMemory)
        return kImageLibMissingCall;
    return g_Veltro.FreeMemory(pBuffer);
}

int64_t KZ_lThreshold(void* pInData, void** pOutData, NIDATA* pNidata, int nSensitivity,
                      int64_t* pStatus)
{
    if (!g_Veltro.lThreshold)
        return kImageLibMissingCall;
    // The settings stay in the caller's record after the call. InImage.Pixel must be filled
    // beforehand, as the output row size comes from it: 2480 pixels give 310 bytes.
    NIOutImage& out = pNidata->OutImage;
    out.OutMode = kModeBW;
    out.BW.Mode = 1;
    out.BW.ColorFilter = 0;
    out.BW.BWThreshold = 128;
    out.BW.DyThreshold = static_cast<uint8_t>(nSensitivity);
    out.BW.BytesPerLine = static_cast<uint16_t>((pNidata->InImage.Pixel & 0xFFFF) / 8);
    return g_Veltro.lThreshold(pInData, pOutData, pNidata, nullptr, pStatus);
}

NIDATA DescribeJpegPage(const JPEGRAWINFO& JpegInfo)
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    NIInImage& in = ni.InImage;
    // A 1-bit page is described as 8-bit gray too. A depth outside these three keeps the zeros of
    // the memset in mode, depth and samples.
    if (JpegInfo.nBPP == 1 || JpegInfo.nBPP == 8) {
        in.ScanMode = kModeGray;
        in.BitsPerPixel = 8;
        in.SamplePerPixel = 1;
    } else if (JpegInfo.nBPP == 24) {
        in.ScanMode = kModeRGB;
        in.BitsPerPixel = 24;
        in.SamplePerPixel = 3;
    }
    in.Pixel = JpegInfo.nWidth;
    in.Line = JpegInfo.nHeight;
    in.BytesPerLine = JpegInfo.nJPEGBytesPerLine;
    in.XRes = static_cast<uint16_t>(JpegInfo.nDPI);
    in.YRes = static_cast<uint16_t>(JpegInfo.nDPI);
    return ni;
}

int64_t KZ_JpegDecoder(void* pJpegData, unsigned long* pJPEGSize, void** pRawBuffer,
                       const JPEGRAWINFO& JpegInfo, int64_t* pStatus, JPEGRAWINFO* pDecoded)
{
    if (!g_Veltro.JpegDecoder)
        return kImageLibMissingCall;
    // The record is local, so what the library writes into it reaches the caller only through
    // pDecoded. That copy is made whatever the result, so check the result before using it.
    NIDATA ni = DescribeJpegPage(JpegInfo);
    const int64_t result = g_Veltro.JpegDecoder(pJpegData, pRawBuffer, &ni, pJPEGSize, pStatus);
    // The decoder writes the stream's own facts back into the description.
    if (pDecoded)
        *pDecoded = JPEGRAWINFO{ni.InImage.Pixel, ni.InImage.Line, ni.InImage.BytesPerLine,
                                JpegInfo.nDPI, ni.InImage.BitsPerPixel};
    return result;
}
