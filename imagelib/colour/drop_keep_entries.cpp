// DoAdvColorDrop and DoAdvColorKeep: choose the output, lend record fields to the
// helpers and restore them, map the result to a status.
#include <algorithm>

#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/colour/drop_keep.h"
#include "imagelib/colour/gray_document.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/logger.h"
#include "imagelib/threshold/orvel.h"

namespace {

// Runs the colour drop and keep requests. Both public functions go through Entry, which hands over
// to Convert; that tries gray output first, then 1-bit output by dynamic threshold, then 1-bit
// output by fixed threshold. The workers read their settings from the shared NIDATA record, so
// parts of it are rewritten for a while: GrayInput and LentGraySettings change fields on
// construction and put them back on destruction. OutImage.ImageWidth and ImageHeight are set
// before a worker runs and are not put back here.
#define ADVDROP_LOG(format, ...) MDBG(kLogPlain, "AdvColorDrop", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)

using GrayWorkerFn = int64_t (*)(const uint8_t*, uint8_t*, NIDATA*);

// The input description marked as 8-bit gray for as long as it lives.
class GrayInput {
public:
    // The copy is taken before the fields change. BytesPerLine becomes Pixel because the gray rows
    // carry no padding.
    explicit GrayInput(NIDATA* pNi) : in_(pNi->InImage), saved_(pNi->InImage)
    {
        in_.ScanMode = kModeGray;
        in_.BitsPerPixel = 8;
        in_.SamplePerPixel = 1;
        in_.BytesPerLine = in_.Pixel;
    }
    // Puts back only the four fields changed above, so anything else written into InImage
    // meanwhile stays.
    ~GrayInput()
    {
        in_.ScanMode = saved_.ScanMode;
        in_.BitsPerPixel = saved_.BitsPerPixel;
        in_.SamplePerPixel = saved_.SamplePerPixel;
        in_.BytesPerLine = saved_.BytesPerLine;
    }
    GrayInput(const GrayInput&) = delete;
    GrayInput& operator=(const GrayInput&) = delete;

private:
    NIInImage& in_;
    NIInImage saved_;
};

// The black-and-white colour settings lent to the gray fields for as long as it lives.
class LentGraySettings {
public:
    explicit LentGraySettings(NIDATA* pNi) : gray_(pNi->OutImage.Gray), saved_(pNi->OutImage.Gray)
    {
        const NIBWOutput& bw = pNi->OutImage.BW;
        gray_.ColorFilter = bw.ColorFilter;
        gray_.DropThreshold = bw.DropThreshold;
        gray_.RDropValue = bw.RDropValue;
        gray_.GDropValue = bw.GDropValue;
        gray_.BDropValue = bw.BDropValue;
        gray_.DropTolerance = bw.DropTolerance;
        // Level 255 makes the background table the identity (i x 255 / 255), and colour 255 turns
        // dropped pixels white.
        gray_.BackgroundLevel = 255;
        gray_.BackgroundColor = 255;
    }
    // Restores the whole gray record, including any field changed after the constructor ran.
    ~LentGraySettings() { gray_ = saved_; }
    LentGraySettings(const LentGraySettings&) = delete;
    LentGraySettings& operator=(const LentGraySettings&) = delete;

private:
    NIGrayOutput& gray_;
    NIGrayOutput saved_;
};

// Works in place on the finished gray page, which GrayInput describes for the length of the call.
// Modes other than 0 and 1 leave the page as it is.
int64_t EnhanceGray(uint8_t* dst, NIDATA* pNi)
{
    GrayInput gray(pNi);
    switch (pNi->OutImage.Gray.Mode) {
    case 0: return GrayDocument(dst, dst, pNi, 0, 100, 100, 100);
    case 1: return PhotoGray(dst, dst, pNi->InImage.Pixel, pNi->InImage.Line) ? -4005 : 0;
    default: return 0;
    }
}

int64_t DynamicThreshold(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus, GrayWorkerFn worker)
{
    const NIInImage& in = pNi->InImage;
    const uint64_t size = uint64_t(in.Pixel) * in.Line;
    // At least one byte is requested, so that an empty page does not ask for a block of size 0.
    uint8_t* work = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(size, 1), kAllocZeroFill));
    if (!work) return -4001;
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    int64_t rc;
    {
        LentGraySettings lent(pNi);
        // The worker reads the colour layout from InImage, so GrayInput may only start after it.
        // Note the argument order: the worker takes the source first, Color2Gray the destination.
        rc = pNi->OutImage.BW.AdvDrop == 1 ? worker(src, work, pNi) : Color2Gray(work, src, pNi);
        if (rc == 0) {
            MDBG_IMG(kLogPlain, work, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), 2, in.XRes, in.YRes,
                     "dropgray_out.tif");
            // Lives through DoOrvel as well, so that the record describes the gray work page to
            // both calls; it ends before the lent settings do.
            GrayInput gray(pNi);
            GrayDocument(work, work, pNi, 0, 100, 100, 100);
            MDBG_IMG(kLogPlain, work, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel), 2, in.XRes, in.YRes,
                     "dropdoc_out.tif");
            rc = DoOrvel(dst, work, pNi, in.Line, pStatus, 0);
        }
    }
    FreeMemory(work);
    return rc;
}

int64_t Convert(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus, bool keep)
{
    NIOutImage& out = pNi->OutImage;
    // Gray output wins when both bits are set.
    if (out.OutMode & 2) {
        out.ImageWidth = pNi->InImage.Pixel;
        out.ImageHeight = pNi->InImage.Line;
        const int64_t rc = out.Gray.AdvDrop == 1 ? (keep ? KeepOnGray : DropOutGray)(src, dst, pNi)
                                                 : Color2Gray(dst, src, pNi);
        // Keep output is never enhanced; a drop page is, whether a worker or Color2Gray made it.
        return (rc == 0 && !keep) ? EnhanceGray(dst, pNi) : rc;
    }
    // With neither bit set nothing is written, and the result is still 0.
    if (!(out.OutMode & 1)) return 0;
    if (out.BW.Mode == 1) return DynamicThreshold(src, dst, pNi, pStatus, keep ? KeepOnGray : DropOutGray);
    // The fixed threshold fills whole output bytes: a BytesPerLine of 100 means a width of 800
    // pixels, whatever the source holds.
    out.ImageWidth = uint32_t(out.BW.BytesPerLine) * 8;
    out.ImageHeight = pNi->InImage.Line;
    return (keep ? KeepOnBW : DropOutBW)(src, dst, pNi);
}

int64_t Entry(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus, bool keep)
{
    const NIInImage& in = pNi->InImage;
    ADVDROP_LOG("In: ScanMode=%ld, BitsPerPixel=%ld, BytesPerLine=%ld, ImageWidth=%ld, ImageHeight=%d\n",
                long(in.ScanMode), long(in.BitsPerPixel), long(in.BytesPerLine), long(in.Pixel), int(in.Line));
    // The status is set after the conversion, over whatever was stored through pStatus during it;
    // a -4005 is returned with status 0.
    const int64_t rc = dst ? Convert(src, dst, pNi, pStatus, keep) : -4001;
    *pStatus = rc == -4001 ? -4001 : rc == -4004 ? -1011 : 0;
    ADVDROP_LOG("Out, return=%d, pStatus=%d\n", int(rc), int(*pStatus));
    return rc;
}

}  // namespace

int64_t DoAdvColorDrop(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus)
{
    return Entry(src, dst, pNi, pStatus, false);
}

int64_t DoAdvColorKeep(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus)
{
    return Entry(src, dst, pNi, pStatus, true);
}
