// This file holds the library's JPEG exports: the export frame (entry and exit lines,
// argument checks, debug dumps, NIDATA write-back) around the codec's interface layer.
#include "veltro/jpeg_exports.h"

#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace {

#define EXPORT_LOG(level, fmt, ...) MDBG(level, "", "", "[%s:%d] %s " fmt, VELTRO_HERE, ##__VA_ARGS__)
// The encoder's lines from its helpers carry the export's name.
#define ENCODER_LOG(level, fmt, ...) \
    MDBG(level, "", "", "[%s:%d] JpegEncoder " fmt, VeltroSourceName(__FILE__), __LINE__, ##__VA_ARGS__)

using Entry = ExportLines::Entry;
using Exit = ExportLines::Exit;

// Page number of the raw-input dumps: CurPages when set, then one up per dump.
uint32_t rawDumpPage;

void DumpStream(const void* pSrc, uint64_t length, uint32_t curPages)
{
    if (curPages != 0) rawDumpPage = curPages;
    char digits[5], name[64];
    FormatPageDigits(rawDumpPage, digits);
    std::snprintf(name, sizeof(name), "KZJpegDecoder_%s_pSrc.jpg", digits);
    MDBG_RAWLv(1, pSrc, uint32_t(length), name);
    ++rawDumpPage;
}

// The stream's facts into InImage (and the whole image's size into OutImage); the JPEG
// bit of ScanMode stays.
void WriteDecodedFacts(NIDATA& ni, int64_t bits, int64_t width, int64_t height, int64_t bpl, int64_t xRes,
                       int64_t yRes)
{
    NIInImage& in = ni.InImage;
    in.BitsPerPixel = uint8_t(bits);
    in.BytesPerLine = uint32_t(bpl);
    in.Pixel = ni.OutImage.ImageWidth = uint32_t(width);
    in.Line = ni.OutImage.ImageHeight = uint32_t(height);
    if (xRes > 0) in.XRes = uint16_t(xRes);
    if (yRes > 0) in.YRes = uint16_t(yRes);
    uint8_t mode = ColorModeOf(in.ScanMode);
    if (bits == 8) in.SamplePerPixel = 1, mode = kModeGray;
    if (bits == 24) in.SamplePerPixel = 3, mode = kModeRGB;
    if (bits == 32) in.SamplePerPixel = 4, mode = uint8_t(ni.OutImage.OutMode & 0x7F);
    in.ScanMode = uint8_t((in.ScanMode & kModeJpegFlag) | mode);
}

// A cut or damaged stream still hands out its raster: the lines of the strip the decoder
// could not give are white rather than what the buffer held.
void WhitenUndecoded(uint8_t* raster, const NIJpegStrip& strip, int64_t seq, int64_t bits, int64_t width, int64_t height,
                     int64_t bpl, int64_t decoded)
{
    const int64_t posY = strip.JPEGDecodePosY;
    const int64_t asked = strip.JPEGDecodeLines == 0 || strip.JPEGDecodeLines >= height ? height : strip.JPEGDecodeLines;
    const int64_t lines = std::min(asked, height - posY);
    if (raster && decoded < lines) jpgWhitenLines(raster + decoded * bpl, bits, seq, width, bpl, lines - decoded);
}

// The raster the decoder writes for the strip the record asks, by the stream's header;
// 0 when the header cannot be read (the decoder then refuses the stream itself).
uint64_t DecodedStripBytes(const uint8_t* stream, uint64_t length, const NIDATA& ni)
{
    int64_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0, status = 0;
    if (jpgGetJFIFImageInfo(stream, length, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &status) < 0 || width <= 0 || height <= 0)
        return 0;
    NIDATA facts = ni;
    facts.InImage.BitsPerPixel = uint8_t(bits);
    facts.InImage.Pixel = uint32_t(width);
    facts.InImage.Line = uint32_t(height);
    return JpegStripBytes(facts);
}

// A caller's block holds the strip by the stream's header, whatever the record still says
// of an earlier page: the block is judged, copied and written by that size.
bool AcceptDecodedStrip(OutputStep& output, const uint8_t* stream, uint64_t length, const NIDATA& ni)
{
    const uint64_t bytes = DecodedStripBytes(stream, length, ni);
    output.StateBlock(bytes);
    return output.Accept(bytes);
}

}  // namespace

extern "C" int64_t JpegDecoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJpegSize,
                               int64_t* pStatus)
try {
    jpgDecoderRun();
    ExportFrame frame("JpegDecoder", "KZJPGDE", pSrc, pDes, pNi, pStatus,
                      {Entry::kInThenPointers, Exit::kMsgStatus, "pulJpegSize", pulJpegSize});
    if (!pNi || (pSrc && !pulJpegSize)) {
        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi=%p, pulJpegSize=%p\n", static_cast<void*>(pNi),
                   static_cast<void*>(pulJpegSize));
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
        jpgDecoderStop();
        return frame.Finish();
    }
    NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    const uint64_t length = pSrc && pulJpegSize ? *pulJpegSize : 0;
    if (length != 0 && out.Jpeg.JPEGDecodePosY == 0) DumpStream(pSrc, length, in.CurPages);
    int64_t bits = 0, width = 0, height = 0, bpl = 0, xRes = 0, yRes = 0;
    // The raster is judged by the strip the stream's header gives; the stream is the page:
    // a block that holds or overlaps it would be written while it is read.
    OutputStep output(frame, contract::JpegDecoder, OutputStep::Page{pSrc, length}, pDes);
    if (!pSrc && !pDes) {
        EXPORT_LOG(kLogStep, "Reset Jpeg Decoder.\n");
        jpgReset(&out.InternalUse, 0);
    } else if (out.Jpeg.JPEGDecodePosY != 0 && out.Jpeg.JPEGDecodeLines == 0) {
        // A count that is no multiple of 16 is judged by the decoder: only the stream's
        // header tells whether it reaches the page's last line.
        EXPORT_LOG(kLogExport, "Error!!Wrong Jpeg decoding lines: Jpeg.JPEGDecodeLines=0x%d\n",
                   out.Jpeg.JPEGDecodeLines);
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    } else if (length == 0) {
        EXPORT_LOG(kLogExport, "Error!!Parameters: pSrc=%p, pulJpegSize=%p\n", pSrc, static_cast<void*>(pulJpegSize));
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    } else if (!pDes || AcceptDecodedStrip(output, static_cast<const uint8_t*>(pSrc), length, *pNi)) {
        frame.Run([&]() -> ImageResult {
            int64_t status = ERR_NONE, msg;
            const auto* stream = static_cast<const uint8_t*>(pSrc);
            if (!pDes) {
                msg = jpgGetJFIFImageInfo(stream, length, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, &status);
                bpl = (bits * width + 7) / 8;
            } else {
                const int64_t seq = ChannelSeqPlain(uint8_t(out.OutMode));
                int64_t decoded = 0;
                // A later strip continues the page its first strip wrote into the record.
                const JpgStripClaim claim{in.Pixel, in.Line, in.BitsPerPixel};
                msg = jpgDecoder(&out.InternalUse, stream, output.Bytes(), length,
                                 out.Jpeg.JPEGDecodePosY, out.Jpeg.JPEGDecodeLines, seq, &bits, &width, &height,
                                 &bpl, &xRes, &yRes, &status, &decoded, &claim);
                if (msg >= 0) WhitenUndecoded(*output.Bytes(), out.Jpeg, seq, bits, width, height, bpl,
                                              decoded);
            }
            return {msg, status};
        });
    }
    if (frame.Result().msg >= 0 && (pSrc || pDes)) WriteDecodedFacts(*pNi, bits, width, height, bpl, xRes, yRes);
    if (pDes || pSrc)
        EXPORT_LOG(kLogExport, "Out: pNi->InImage.BitsPerPixel=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
                   in.BitsPerPixel, in.Pixel, in.Line);
    if (pDes) {
        EXPORT_LOG(kLogExport, "Out: *pDes=%p\n", frame.OutputBlock());
        if (out.Jpeg.JPEGDecodeLines == 0) frame.DumpOutput(uint32_t(bits), ColorModeOf(in.ScanMode));
    }
    jpgDecoderStop();
    return frame.Finish();
} catch (...) {
    return ExportThrew("JpegDecoder", pStatus);
}

namespace {

// Quality and channel-sequence code of the encoder by bit depth, after the compression
// check of the depth's settings.
struct EncoderSettings {
    int64_t quality = 0, code = 0;
};

bool CheckEncoderSettings(ExportFrame& frame, const NIDATA& ni, EncoderSettings* settings)
{
    const NIInImage& in = ni.InImage;
    const NIOutImage& out = ni.OutImage;
    if (in.BitsPerPixel == 8) {
        settings->quality = out.Gray.JPEGQuality, settings->code = kSeqPlain;
        if (out.Gray.Compression == 2) return true;
        ENCODER_LOG(kLogExport, "Error!!Bad value: pNi->OutImage.Gray.Compression=%d\n", out.Gray.Compression);
    } else if (in.BitsPerPixel == 24 || in.BitsPerPixel == 32) {
        settings->quality = out.Color.JPEGQuality, settings->code = ChannelSeqColor(in.ScanMode);
        if (out.Color.Compression == 2) return true;
        ENCODER_LOG(kLogExport, "Error!!Bad value: pNi->OutImage.Color.Compression=%d\n", out.Color.Compression);
    } else {
        return frame.CheckBits(false, true);
    }
    frame.Fail(SS_BITSUNSUPPORTED, ERR_BADSCANMODE);
    return false;
}

void FailEmptyStream(ExportFrame& frame)
{
    ENCODER_LOG(kLogExport, "Error!!Wrong Jpeg size: pulJFIFSize[0]=0x%d", 0);
    frame.Fail(SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL);
}

// The largest Exif segment JpegEncoderEXIF inserts in place behind the stream's head.
uint64_t LargestExifSegment()
{
    EXIFInfo full;
    std::memset(&full, 'x', sizeof full);
    return jpgEXIFAPP1Size(&full);
}

// Encodes the checked raster into the step's block; the stream's length goes to
// *pulJFIFSize. A block of the library is taken where it holds the stream and an Exif
// segment, and the stream is written within the block's room.
void EncodeRaster(ExportFrame& frame, const void* pSrc, OutputStep& output, NIDATA& ni,
                  const EncoderSettings& settings, uint64_t* pulJFIFSize)
{
    NIInImage& in = ni.InImage;
    NIOutImage& out = ni.OutImage;
    uint64_t length = 0;
    const JpgStreamPlace place = [&](uint64_t size, uint64_t* room) {
        if (!output.Accept(SizeSum(size, LargestExifSegment()))) return false;
        *room = output.Room();
        return true;
    };
    frame.Run([&]() -> ImageResult {
        int64_t status = ERR_NONE;
        const int64_t msg = jpgEncoder(static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in), output.Bytes(),
                                       (out.OutMode & 0x2000) ? 1 : 0, settings.quality, in.BitsPerPixel,
                                       settings.code, in.Pixel, in.Line, int64_t(StrideOf(in)), in.XRes, in.YRes,
                                       &length, &status, place);
        return {msg, status};
    });
    *pulJFIFSize = length;
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    out.OutMode = uint16_t(out.OutMode | in.ScanMode | 0x80);
    if (frame.Result().msg == SS_SUCCESS && length == 0) FailEmptyStream(frame);
}

}  // namespace

extern "C" int64_t JpegEncoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJFIFSize,
                               int64_t* pStatus)
try {
    jpgEncoderRun();
    ExportFrame frame("JpegEncoder", "KZJPGEN", pSrc, pDes, pNi, pStatus,
                      {Entry::kInThenPointers, Exit::kMsgStatus, "pulJFIFSize", pulJFIFSize});
    if (!pulJFIFSize || !pNi) {
        EXPORT_LOG(kLogExport, "Error!!Bad value: pNi=%p, pulJFIFSize=%p\n", static_cast<void*>(pNi),
                   static_cast<void*>(pulJFIFSize));
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
        jpgEncoderStop();
        return frame.Finish();
    }
    NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    frame.DumpInput(true);
    frame.LogDetail();
    if (!pSrc && !pDes) {
        EXPORT_LOG(kLogStep, "Reset Jpeg Encoder.\n");
        jpgReset(&out.InternalUse, 0);
        if (*pulJFIFSize == 0) FailEmptyStream(frame);
        jpgEncoderStop();
        return frame.Finish();
    }
    OutputStep output(frame, contract::JpegEncoder, pSrc, pDes);
    EncoderSettings settings;
    if (frame.CheckBuffers() && frame.CheckScanMode(ColorModeOf(in.ScanMode) > kModeBW)) {
        *pulJFIFSize = 0;
        // A layout the pixels cannot have is refused as the encoder refuses a layout.
        if (CheckEncoderSettings(frame, *pNi, &settings) && frame.CheckShape({SS_NOTSUPPORT, ERR_BADSCANMODE}))
            EncodeRaster(frame, pSrc, output, *pNi, settings, pulJFIFSize);
    }
    EXPORT_LOG(kLogExport, "Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d, ulJFIFSize=%ld\n", out.ImageWidth,
               out.ImageHeight, long(*pulJFIFSize));
    if (pDes) EXPORT_LOG(kLogExport, "Out: *pDes=%p\n", frame.OutputBlock());
    jpgEncoderStop();
    return frame.Finish();
} catch (...) {
    return ExportThrew("JpegEncoder", pStatus);
}

extern "C" int64_t JpegEncoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, const EXIFInfo* pExif,
                                   uint64_t* pulJFIFSize, int64_t* pStatus)
try {
    ExportFrame frame("JpegEncoderEXIF", "", pSrc, pDes, pNi, pStatus, {Entry::kIn});
    // JpegEncoder judges the block by the stream; this step hands *pDes back as given when
    // the Exif insertion fails after it.
    OutputStep output(frame, contract::JpegEncoderEXIF, pSrc, pDes);
    void** des = pDes;
    if (pDes && pNi) {
        if (!output.Accept(0)) return frame.Finish();
        des = output.Output();
    }
    int64_t status = ERR_NONE;
    const int64_t msg = JpegEncoder(pSrc, des, pNi, pulJFIFSize, &status);
    frame.SetResult({msg, status});
    if (msg == SS_SUCCESS && des) {
        frame.Run([&]() -> ImageResult {
            int64_t exifStatus = status;
            const int64_t exifMsg = jpgWriteEXIFImageInfo(*output.Bytes(), *pulJFIFSize, output.Bytes(),
                                                          pulJFIFSize, pExif, &exifStatus);
            return {exifMsg, exifStatus};
        });
    }
    return frame.Finish();
} catch (...) {
    return ExportThrew("JpegEncoderEXIF", pStatus);
}
