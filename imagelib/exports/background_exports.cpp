// BackgroundProcess: the background engine's settings from the document type and the
// sensitivity of the record, around the busy mark.
#include <algorithm>

#include "imagelib/colour/bgp_module.h"
#include "imagelib/exports/background_settings.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "veltro/colour_exports.h"

// Turns two bytes of the record, smoothing bits and sensitivity, into engine settings, then runs
// the background engine over the page region. The derivation depends on nothing else, so equal
// bytes give equal settings. The export checks record, buffers, scan mode, shape and output in
// turn, and derives settings only once all have passed. A failed check skips the engine but still
// ends in Finish, which supplies the return value; an exception goes to ExportThrew instead.
BackgroundSettings DeriveBackgroundSettings(uint8_t smooth, uint8_t sensitivity)
{
    // Other combinations, such as 0x80 or 0x42, count as unkeyed.
    const int k = smooth & 0xC2, type = smooth & 0x30, s = sensitivity;
    const bool keyed = k == 0x40 || k == 0xC0 || k == 0xC2;
    const bool text = type == 0x10, photo = type == 0x20;
    BackgroundSettings b{};
    b.mode = keyed || s <= 1 ? 1 : 0;
    // 0x40 is keyed too, yet takes the sensitivity rule below.
    if (k == 0xC0 || k == 0xC2)
        b.removeAll = s == 4 ? 2 : 1;
    else
        b.removeAll = s <= 1 ? 1 : 0;
    b.padWithBackground = k == 0xC2 || (!keyed && s <= 1) ? 1 : 0;
    b.disableHatchRemoval = !keyed && s > 1 && !(smooth & 1) ? 1 : 0;
    b.performanceMode = type == 0 || s == 0 ? 2 : 0;
    int fg;
    if (s > 1) {
        fg = text ? 16 : photo ? 12 : 14;
    } else {
        const int base = keyed ? 14 : 10;
        // At sensitivity 0 the type has no effect; at 1 it shifts the base by 2, so keyed text
        // gives 16.
        fg = s == 0 ? base : text ? base + 2 : photo ? base - 2 : base;
    }
    if (b.removeAll == 2) fg += 2;
    b.foreground = uint8_t(std::min(fg, 20));
    int bg = s > 1 ? (text ? 4 * s : photo ? 4 * s + 4 : 4 * s + 1) : s == 1 ? (text ? 4 : photo ? 8 : 5) : 3;
    // The 5 comes off before the cap at 20: a keyed photo at sensitivity 5 gives 24, then 19, not
    // 15. Unkeyed text at 1 gives 4, which stops at 0.
    if (b.mode == 1) bg = std::max(bg - 5, 0);
    b.background = uint8_t(std::min(bg, 20));
    return b;
}

// pNi NULL -4003 / -1013; pSrc or pDes NULL -4007 / -1018; ScanMode 0 or 1 -4003 /
// -1006; the engine's codes otherwise. *pDes NULL: the engine allocates the output;
// else it is written as it is: Line rows at the page's stride.
extern "C" int64_t BackgroundProcess(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("BackgroundProcess", "KZBGP", pSrc, pDes, pNi, pStatus);
    bgpAcquire();
    // The record's fields are read here only after this passes; the early exit must still release
    // the engine.
    if (!frame.CheckRecord()) {
        bgpRelease();
        return frame.Finish();
    }
    frame.DumpInput();
    frame.LogDetail();
    const NIInImage& in = pNi->InImage;
    OutputStep output(frame, contract::BackgroundProcess, pSrc, pDes);
    // Evaluation stops at the first failure, so the output size is computed only for a record
    // whose shape was accepted.
    if (frame.CheckBuffers() && frame.CheckScanMode(ColorModeOf(in.ScanMode) > kModeBW) && frame.CheckShape() &&
        output.Accept(PageStrideOutputBytes(*pNi))) {
        const BackgroundSettings b =
            DeriveBackgroundSettings(pNi->OutImage.BackgroundSmooth, pNi->OutImage.Mask.BackgroundSensitivity);
        // An 8-bit page sends its one gray background value as all three colours.
        const bool gray = in.BitsPerPixel == 8;
        const uint8_t r = gray ? pNi->OutImage.Gray.BackgroundColor : pNi->OutImage.Color.BackgroundColorR;
        const uint8_t g = gray ? pNi->OutImage.Gray.BackgroundColor : pNi->OutImage.Color.BackgroundColorG;
        const uint8_t bl = gray ? pNi->OutImage.Gray.BackgroundColor : pNi->OutImage.Color.BackgroundColorB;
        frame.Run([&]() -> ImageResult {
            int64_t status = 0;
            const int64_t msg = bgpBackgroundProcess(
                static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in), output.Bytes(), in.BitsPerPixel,
                ChannelSeqPlain(in.ScanMode), in.Pixel, in.Line, int64_t(StrideOf(in)), in.XRes, in.YRes, b.mode,
                b.removeAll, b.padWithBackground, b.disableHatchRemoval, b.performanceMode, 80, 100, b.foreground,
                b.background, r, g, bl, &status);
            return {msg, status};
        });
        frame.ClearOutputPadding();
        frame.WriteBack(in.Pixel, in.Line);
        if (!frame.Failed()) frame.DumpOutput(in.BitsPerPixel, ColorModeOf(in.ScanMode));
    }
    bgpRelease();
    return frame.Finish();
} catch (...) {
    return ExportThrew("BackgroundProcess", pStatus);
}
