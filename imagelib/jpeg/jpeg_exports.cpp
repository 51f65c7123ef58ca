// This file holds the library's JPEG exports: the export frame (entry and exit lines,
// argument checks, debug dumps, NIDATA write-back) around the codec's interface layer.
#include "imagelib/jpeg/jpeg_exports.h"

#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/result_codes.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <cstdio>

namespace {

#define EXPORT_LOG(level, fmt, ...) MDBG(level, "", "", "[%s:%d] %s " fmt, VELTRO_HERE, ##__VA_ARGS__)

// Page number of the raw-input dumps: CurPages when set, then one up per dump.
uint32_t rawDumpPage;

void pageName(char* name, size_t size, const char* prefix, uint32_t page, const char* suffix)
{
    std::snprintf(name, size, "%s_%04u_%s", prefix, page % 10000, suffix);
}

int64_t finish(int64_t msg, int64_t status, int64_t* pStatus)
{
    if (pStatus) *pStatus = status;
    return msg;
}

}  // namespace

extern "C" int64_t JpegDecoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJpegSize,
                               int64_t* pStatus)
{
    EXPORT_LOG(kLogExport, "In\n");
    jpgDecoderRun();
    EXPORT_LOG(kLogExport, "In: pSrc=%p, pDes=%p, pNi=%p, pulJpegSize=%p\n", pSrc, static_cast<void*>(pDes),
               static_cast<void*>(pNi), static_cast<void*>(pulJpegSize));
    int64_t msg = SS_SUCCESS, status = ERR_NONE;
    if (!pNi || (pSrc && !pulJpegSize)) {
        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi=%p, pulJpegSize=%p\n", static_cast<void*>(pNi),
                   static_cast<void*>(pulJpegSize));
        msg = SS_BITSUNSUPPORTED, status = ERR_NULLDESCRIPTOR;
    } else {
        NIInImage& in = pNi->InImage;
        NIOutImage& out = pNi->OutImage;
        const uint64_t length = pSrc && pulJpegSize ? *pulJpegSize : 0;
        if (length != 0 && out.Jpeg.JPEGDecodePosY == 0) {
            if (in.CurPages != 0) rawDumpPage = in.CurPages;
            char name[64];
            pageName(name, sizeof(name), "KZJpegDecoder", rawDumpPage, "pSrc.jpg");
            MDBG_RAWLv(1, pSrc, uint32_t(length), name);
            ++rawDumpPage;
        }
        int64_t bits = 0, width = 0, height = 0, bpl = 0, xRes = 0, yRes = 0;
        if (!pSrc && !pDes) {
            EXPORT_LOG(kLogStep, "Reset Jpeg Decoder.\n");
            jpgReset(&out.InternalUse, 0);
        } else if ((out.Jpeg.JPEGDecodePosY != 0 && out.Jpeg.JPEGDecodeLines == 0) ||
                   out.Jpeg.JPEGDecodeLines % 16 != 0) {
            EXPORT_LOG(kLogExport, "Error!!Wrong Jpeg decoding lines: Jpeg.JPEGDecodeLines=0x%d\n",
                       out.Jpeg.JPEGDecodeLines);
            msg = SS_BITSUNSUPPORTED, status = ERR_ILLEGALDATA;
        } else if (length == 0) {
            EXPORT_LOG(kLogExport, "Error!!Parameters: pSrc=%p, pulJpegSize=%p\n", pSrc,
                       static_cast<void*>(pulJpegSize));
            msg = SS_ILLEGALINPUTBUFFER, status = ERR_ILLEGALINPUTBUFFER;
        } else if (!pDes) {
            msg = jpgGetJFIFImageInfo(static_cast<const uint8_t*>(pSrc), length, &bits, &width, &height, &xRes,
                                      &yRes, nullptr, nullptr, nullptr, nullptr, nullptr, &status);
            bpl = (bits * width + 7) / 8;
        } else {
            msg = jpgDecoder(&out.InternalUse, static_cast<const uint8_t*>(pSrc), reinterpret_cast<uint8_t**>(pDes),
                             length, out.Jpeg.JPEGDecodePosY, out.Jpeg.JPEGDecodeLines, ChannelSeqPlain(uint8_t(out.OutMode)),
                             &bits, &width, &height, &bpl, &xRes, &yRes, &status);
        }
        if (msg >= 0 && (pSrc || pDes)) {
            in.BitsPerPixel = uint8_t(bits);
            in.BytesPerLine = uint32_t(bpl);
            in.Pixel = out.ImageWidth = uint32_t(width);
            in.Line = out.ImageHeight = uint32_t(height);
            if (xRes > 0) in.XRes = uint16_t(xRes);
            if (yRes > 0) in.YRes = uint16_t(yRes);
            uint8_t mode = ColorModeOf(in.ScanMode);
            if (bits == 8) in.SamplePerPixel = 1, mode = kModeGray;
            if (bits == 24) in.SamplePerPixel = 3, mode = kModeRGB;
            if (bits == 32) in.SamplePerPixel = 4, mode = uint8_t(out.OutMode & 0x7F);
            in.ScanMode = uint8_t((in.ScanMode & kModeJpegFlag) | mode);
        }
        if (pDes || pSrc) {
            EXPORT_LOG(kLogExport, "Out: pNi->InImage.BitsPerPixel=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
                       in.BitsPerPixel, in.Pixel, in.Line);
        }
        if (pDes) {
            EXPORT_LOG(kLogExport, "Out: *pDes=%p\n", *pDes);
            if (msg >= 0 && *pDes && out.Jpeg.JPEGDecodeLines == 0) {
                char name[64];
                pageName(name, sizeof(name), "KZJPGDE", in.CurPages, "pDes.tif");
                MDBG_IMG(1, *pDes, int32_t(width), int32_t(height), int32_t(bpl), ColorModeOf(in.ScanMode),
                         in.XRes, in.YRes, name);
            }
        }
    }
    finish(msg, status, pStatus);
    jpgDecoderStop();
    EXPORT_LOG(kLogExport, "Out: Msg=%d, Status=%d\n", int32_t(msg), int32_t(status));
    return msg;
}

extern "C" int64_t JpegEncoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJFIFSize,
                               int64_t* pStatus)
{
    EXPORT_LOG(kLogExport, "In\n");
    jpgEncoderRun();
    EXPORT_LOG(kLogExport, "In: pSrc=%p, pDes=%p, pNi=%p, pulJFIFSize=%p\n", pSrc, static_cast<void*>(pDes),
               static_cast<void*>(pNi), static_cast<void*>(pulJFIFSize));
    int64_t msg = SS_SUCCESS, status = ERR_NONE;
    if (!pulJFIFSize || !pNi) {
        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi=%p, pulJFIFSize=%p\n", static_cast<void*>(pNi),
                   static_cast<void*>(pulJFIFSize));
        msg = SS_BITSUNSUPPORTED, status = ERR_NULLDESCRIPTOR;
    } else {
        NIInImage& in = pNi->InImage;
        NIOutImage& out = pNi->OutImage;
        const uint8_t mode = ColorModeOf(in.ScanMode);
        if (pSrc) {
            char name[64];
            pageName(name, sizeof(name), "KZJPGEN", in.CurPages, "pSrc.tif");
            MDBG_IMG(1, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), mode, in.XRes,
                     in.YRes, name);
        }
        EXPORT_LOG(kLogDetail, "In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", in.ScanType, in.ScanMode);
        EXPORT_LOG(kLogDetail, "In: pNi->InImage.CurPages=%d\n", in.CurPages);
        if (!pSrc && !pDes) {
            EXPORT_LOG(kLogStep, "Reset Jpeg Encoder.\n");
            jpgReset(&out.InternalUse, 0);
            if (*pulJFIFSize == 0) {
                EXPORT_LOG(kLogExport, "Error!!Wrong Jpeg size: pulJFIFSize[0]=0x%d", 0);
                msg = SS_UNKNOWNFAIL, status = ERR_UNKNOWNFAIL;
            }
        } else {
            int64_t quality = 0, code = 0;
            const int64_t bits = in.BitsPerPixel;
            if (!pSrc || !pDes) {
                EXPORT_LOG(kLogExport, "Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", pSrc, static_cast<void*>(pDes));
                msg = SS_ILLEGALINPUTBUFFER, status = ERR_ILLEGALINPUTBUFFER;
            } else if (mode <= kModeBW) {
                EXPORT_LOG(kLogExport, "Error!!Bad value: pNi->InImage.ScanMode=%d\n", in.ScanMode);
                msg = SS_BITSUNSUPPORTED, status = ERR_BADSCANMODE;
            } else {
                *pulJFIFSize = 0;
                if (bits == 8) {
                    if (out.Gray.Compression != 2) {
                        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi->OutImage.Gray.Compression=%d\n",
                                   out.Gray.Compression);
                        msg = SS_BITSUNSUPPORTED, status = ERR_BADSCANMODE;
                    }
                    quality = out.Gray.JPEGQuality;
                    code = kSeqPlain;
                } else if (bits == 24 || bits == 32) {
                    if (out.Color.Compression != 2) {
                        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi->OutImage.Color.Compression=%d\n",
                                   out.Color.Compression);
                        msg = SS_BITSUNSUPPORTED, status = ERR_BADSCANMODE;
                    }
                    quality = out.Color.JPEGQuality;
                    code = ChannelSeqColor(in.ScanMode);
                } else {
                    EXPORT_LOG(kLogExport, "Error!!Not supported: pNi->InImage.BitsPerPixel=%d\n", in.BitsPerPixel);
                    msg = SS_NOTSUPPORT, status = ERR_NOTSUPPORT;
                }
            }
            if (msg == SS_SUCCESS) {
                const uint64_t stride = StrideOf(in);
                const auto* src = static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in);
                uint64_t length = 0;
                msg = jpgEncoder(src, reinterpret_cast<uint8_t**>(pDes), (out.OutMode & 0x2000) ? 1 : 0, quality,
                                 bits, code, in.Pixel, in.Line, int64_t(stride), in.XRes, in.YRes, &length, &status);
                *pulJFIFSize = length;
                out.ImageWidth = in.Pixel;
                out.ImageHeight = in.Line;
                out.OutMode = uint16_t(out.OutMode | in.ScanMode | 0x80);
                if (msg == SS_SUCCESS && length == 0) {
                    EXPORT_LOG(kLogExport, "Error!!Wrong Jpeg size: pulJFIFSize[0]=0x%d", 0);
                    msg = SS_UNKNOWNFAIL, status = ERR_UNKNOWNFAIL;
                }
            }
            EXPORT_LOG(kLogExport, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d, ulJFIFSize=%ld\n",
                       out.ImageWidth, out.ImageHeight, long(*pulJFIFSize));
            if (pDes) EXPORT_LOG(kLogExport, "Out: *pDes=%p\n", *pDes);
        }
    }
    finish(msg, status, pStatus);
    jpgEncoderStop();
    EXPORT_LOG(kLogExport, "Out: Msg=%d, Status=%d\n", int32_t(msg), int32_t(status));
    return msg;
}

extern "C" int64_t JpegEncoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, const EXIFInfo* pExif,
                                   uint64_t* pulJFIFSize, int64_t* pStatus)
{
    EXPORT_LOG(kLogExport, "In\n");
    int64_t status = ERR_NONE;
    int64_t msg = JpegEncoder(pSrc, pDes, pNi, pulJFIFSize, &status);
    if (msg == SS_SUCCESS && pDes) {
        msg = jpgWriteEXIFImageInfo(static_cast<const uint8_t*>(*pDes), *pulJFIFSize, reinterpret_cast<uint8_t**>(pDes),
                                    pulJFIFSize, pExif, &status);
    }
    finish(msg, status, pStatus);
    EXPORT_LOG(kLogExport, "Out: Msg=%d, Status=%d\n", int32_t(msg), int32_t(status));
    return msg;
}
