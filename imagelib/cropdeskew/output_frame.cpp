// The set-up and the way out shared by the output producers.
#include "imagelib/cropdeskew/output_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/scan_info.h"

// Prepares what the output producers need to turn a scanned strip into the finished image, and
// closes the call afterwards. First check turns away sizes and formats the tables cannot hold and
// notes the source's basic facts. Then prepare builds, in a fixed order, the row pointers, the
// column and mark tables, the fill colour with its mask, and the fixed-point walk from output
// pixels to source positions. These stages share source_ and walk_, and the first failure ends
// them. At the end finish copies back an image built aside, records the outcome and shifts the
// carried bottom positions.
CdcOutputFrame::CdcOutputFrame(const CdcOutputRecords& records, const CdcOutputArgs& args) : r_(records), a_(args)
{
}

int CdcOutputFrame::check()
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    const CDCOut& out = r_.out;
    if (r_.info.IsNoOutput) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        return -102;
    }
    // A column table has 16-bit entries; rows must hold their pixels; gray stays gray.
    if (a_.srcWidth < 1 || a_.srcWidth > 65536 || a_.nBits != 8 ||
        int64_t(a_.srcBytesPerLine) < int64_t(a_.srcWidth) * a_.srcChannels ||
        (a_.srcChannels == 1) != (a_.dstChannels == 1)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    if (out.OutWidth < 1 || out.OutHeight < 1) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        return -7;
    }
    if (a_.dstBytesPerLine < 1 || !a_.dst || int64_t(a_.dstBytesPerLine) < int64_t(out.OutWidth) * a_.dstChannels) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Bad output image.\n");
        return kCdcWrongParameters;
    }
    // Gray to gray has no channel order to look up. A failure code that is not negative is
    // replaced, so that the caller still sees an error.
    if (a_.srcChannels != 1 || a_.dstChannels != 1) {
        int rc = cdcGetRGBChannelSequence(a_.srcChannels, a_.srcSeq, source_.pos);
        if (rc == kCdcOk) rc = cdcGetRGBChannelSequence(a_.dstChannels, a_.dstSeq, dstPos_);
        if (rc != kCdcOk) return rc < 0 ? rc : kCdcWrongParameters;
    }
    source_.channels = a_.srcChannels;
    source_.nBits = a_.nBits;
    source_.width = a_.srcWidth;
    return kCdcOk;
}

// The size is narrowed to unsigned for the log alone; the return value lets a caller log and leave
// in one statement.
int CdcOutputFrame::failMemory(uint64_t size)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
    return kCdcNoMemory;
}

// The order matters: buildRows sets the row counts by which chooseTables sizes its marks, and
// buildWalk needs the mask that chooseFill may allocate.
int CdcOutputFrame::prepare(bool noiseWhenEroding)
{
    CDCOut& out = r_.out;
    source_.N = (a_.srcHeight < 1 || !a_.src) ? 0 : a_.srcHeight;
    // With source and destination the same memory, writing output rows would destroy source rows
    // still to be read, so a zeroed buffer of the destination's row length takes the output until
    // finish.
    if (source_.N > 0 && a_.dst == a_.src) {
        const uint64_t size = uint64_t(a_.dstBytesPerLine) * uint64_t(out.OutHeight);
        if (!tmp_.allocate(size)) return failMemory(size);
        std::memset(tmp_.p, 0, size);
    }
    // The mask of an earlier output goes first; its row step is cleared too, as chooseFill may not
    // allocate a new one.
    cdcFree(out.pbyOutMaskROI, "pOut->pbyOutMaskROI");
    out.nOutMaskROIWidthStep = 0;
    int rc = buildRows();
    if (rc == kCdcOk) rc = chooseTables();
    if (rc == kCdcOk) rc = chooseFill(noiseWhenEroding);
    if (rc == kCdcOk) buildWalk();
    return rc;
}

// Builds one table of row pointers over the kept rows (-T to -1), the strip (0 to N - 1) and the
// look-ahead lines (N to R - 1), so that a reader crosses the joins without knowing of them. The
// pointers are borrowed: those buffers must outlive the frame's use.
int CdcOutputFrame::buildRows()
{
    const CDCIn& in = r_.in;
    const CdcSide side = r_.side();
    const int32_t N = source_.N;
    const int64_t bpl = a_.srcBytesPerLine;
    const uint8_t* above = cdcHalf(side, in.pTopExImageA, in.pTopExImageB);
    const uint8_t* below = cdcHalf(side, in.pTopImageANext, in.pTopImageBNext);
    // Without a strip there is nothing to stand in for missing kept or look-ahead lines.
    const int32_t T = (above || N > 0) ? std::max(0, cdcHalf(side, in.nTopExImageALines, in.nTopExImageBLines)) : 0;
    const int32_t L = (below || N > 0) ? std::max(0, cdcHalf(side, in.nTopImageANextLines, in.nTopImageBNextLines)) : 0;
    const int32_t R = N + L;
    // Row -T - 1 repeats row -T as row R repeats row R - 1: a position within half a
    // pixel of the first row reads it.
    const uint64_t count = uint64_t(T) + uint64_t(R) + 2;
    if (!rows_.allocate(count)) return failMemory(count * sizeof(const uint8_t*));
    // Shifted so that index 0 is the strip's first row. With T = 2, N = 100 and L = 3 the table
    // holds 107 pointers, for rows -3 to 103.
    const uint8_t** rows = rows_.p + T + 1;
    for (int32_t k = 0; k < T; ++k) rows[k - T] = above ? above + k * bpl : a_.src;
    for (int32_t r = 0; r < N; ++r) rows[r] = a_.src + r * bpl;
    // Without a look-ahead buffer L is above 0 only if the strip has rows, so rows[N - 1] exists
    // here.
    for (int32_t k = 0; k < L; ++k) rows[N + k] = below ? below + k * bpl : rows[N - 1];
    // With no strip and no look-ahead lines, R is 0 and this repeats the last kept row; with no
    // rows at all both end entries are null.
    rows[R] = (T + R > 0) ? rows[R - 1] : nullptr;
    rows[-T - 1] = (T + R > 0) ? rows[-T] : nullptr;
    source_.rows = rows;
    source_.T = T, source_.L = L, source_.R = R;
    lookAhead_ = (below && L > 0) ? below : nullptr;
    return kCdcOk;
}

int CdcOutputFrame::chooseTables()
{
    const CDCIn& in = r_.in;
    const CDCDocInfo& doc = r_.doc;
    const int32_t W = a_.srcWidth, T = source_.T, R = source_.R, N = source_.N;
    // How many columns the table built below reaches past either side of the strip: XResolution,
    // held between 8 and 65536.
    const int32_t m = std::max(8, std::min(in.XResolution, 65536));
    source_.margin = m;

    // The side's blocks describe the strip the preprocessing saw; another width cannot use them.
    const bool sideColumns = in.pPOI && in.pPOIExtra && in.nPOILength == W;
    // Nearly upright, and the strip's height within half of YResolution of the document's: at 300
    // the two must differ by less than 150 rows. An unknown document height passes.
    const bool straight = std::fabs(doc.dDocAngle) < 0.5 &&
                          (doc.nDocHeight < 1 || std::abs(N - doc.nDocHeight) < int32_t(in.YResolution * 0.5 + 0.5));
    if (straight || !sideColumns) {
        const uint64_t n = uint64_t(W) + 2 * uint64_t(m);
        if (!columns_.allocate(n)) return failMemory(n * sizeof(uint16_t));
        // Columns outside the strip repeat its border column: with W = 1000 and m = 300, -300 to
        // -1 give 0 and 1000 to 1299 give 999. The width limit in check keeps W - 1 within 16
        // bits.
        for (int32_t x = -m; x < W + m; ++x) columns_.p[x + m] = uint16_t(std::clamp(x, 0, W - 1));
        source_.colMap = columns_.p + m;
    } else {
        source_.colMap = reinterpret_cast<const uint16_t*>(in.pPOIExtra);
    }

    // Marks run from row -T to row R, the repeated row after the last included. Without the side's
    // own marks the same buffer also holds W zero column strengths behind them.
    const uint64_t marks = uint64_t(T) + uint64_t(R) + 1;
    const bool sideMarks = in.pCalLLOI && in.pCalLLOIData && in.pCalLLOIExtra && in.nPOILength == W;
    const uint64_t size = marks + (sideMarks ? 0 : uint64_t(W));
    if (!cal_.allocate(size)) return failMemory(size);
    std::memset(cal_.p, 0, size);
    uint8_t* rowMarks = cal_.p + T;
    if (sideMarks) {
        // The side's marks cover the kept rows it used and the lines it was given.
        const int32_t first = -std::min(T, std::max(0, in.nTopExLinesUsed));
        const int32_t end = std::min(R, std::max(0, in.nScannedHeight));
        // Kept rows are read at negative indices, so pCalLLOIData must point at row 0 with their
        // marks before it. Rows outside this range stay zero.
        for (int32_t r = first; r < end; ++r) rowMarks[r] = in.pCalLLOIData[r];
        source_.colStrength = in.pCalLLOIExtra;
    } else {
        source_.colStrength = cal_.p + marks;
    }
    source_.rowMarks = rowMarks;
    source_.anyMarks = std::any_of(cal_.p, cal_.p + marks, [](uint8_t v) { return v != 0; });
    return kCdcOk;
}

int CdcOutputFrame::chooseFill(bool noiseWhenEroding)
{
    const CDCBackground& bg = r_.bg;
    const CdcSide side = r_.side();
    if (a_.dstChannels == 1) {
        // Luminance of the padding colour, rounded: 200, 100, 50 gives 59.8 + 58.7 + 5.7 + 0.5 =
        // 124.7, stored as 124.
        const double g = 0.299 * bg.PaddedColorR + 0.587 * bg.PaddedColorG + 0.114 * bg.PaddedColorB + 0.5;
        fill_[0] = fill_[1] = fill_[2] = uint8_t(std::clamp(int32_t(g), 0, 255));
    } else {
        fill_[0] = bg.PaddedColorR, fill_[1] = bg.PaddedColorG, fill_[2] = bg.PaddedColorB;
    }
    bool maskOn = false;
    // Mode 0 prefers the side's measured background as a neutral gray; if that is not valid the
    // padding colour set above stands.
    if (bg.DoPadColor == 0) {
        if (cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB)) {
            const uint8_t v = uint8_t(cdcHalf(side, bg.backgroundValA, bg.backgroundValB) & 0xFF);
            fill_[0] = fill_[1] = fill_[2] = v;
        }
    } else if (bg.DoPadColor == 2) {
        maskOn = true;
        const int32_t erode = r_.info.DoErodeDarkBorder;
        if (noiseWhenEroding || (erode != 1 && erode != 2)) {
            const int32_t levels = 1 << a_.nBits;
            const uint64_t n = uint64_t(levels) + 32;
            if (!noiseTable_.allocate(n)) return failMemory(n * sizeof(int32_t));
            // A clamping table, entry k + 16 for value k: with 8 bits it has 288 entries, so a
            // level moved by up to 16 either way is looked up without a range test.
            for (int32_t k = -16; k < levels + 16; ++k) noiseTable_.p[k + 16] = std::clamp(k, 0, levels - 1);
            noise_ = true;
        }
    }
    CDCOut& out = r_.out;
    if (r_.info.doDetectDocCutCorners || maskOn) {
        const uint64_t size = uint64_t(out.OutWidth) * uint64_t(out.OutHeight);
        // The mask is handed over in the output record with one zeroed byte per output pixel, and
        // stays there until the next prepare frees it.
        out.pbyOutMaskROI = static_cast<uint8_t*>(cdcAllocateZeroed(size));
        if (!out.pbyOutMaskROI) return failMemory(size);
        out.nOutMaskROIWidthStep = out.OutWidth;
    }
    return kCdcOk;
}

void CdcOutputFrame::buildWalk()
{
    const CDCOut& out = r_.out;
    const int64_t W = out.OutWidth, H = out.OutHeight, ch = a_.dstChannels, bpl = a_.dstBytesPerLine;
    // Per orientation: the first output pixel's offset and the steps along u and v, for
    // the image (ch, bpl) and for the mask (1, W).
    auto place = [&](int64_t c, int64_t line, int64_t& origin, int64_t& stepU, int64_t& stepV) {
        // u and v run along the unturned crop. At 90 the first pixel lands at the top right, u
        // then goes down and v goes left; at 270 it lands at the bottom left, u goes up and v
        // right.
        switch (out.nOutAngle) {
        case 90: origin = (W - 1) * c, stepU = line, stepV = -c; break;
        case 180: origin = (H - 1) * line + (W - 1) * c, stepU = -c, stepV = -line; break;
        case 270: origin = (H - 1) * line, stepU = -line, stepV = c; break;
        default: origin = 0, stepU = c, stepV = line; break;
        }
    };
    const bool turned = out.nOutAngle == 90 || out.nOutAngle == 270;
    const int64_t countU = turned ? H : W, countV = turned ? W : H;
    // Cut to the output's own size along u and v, so that a larger crop cannot step outside the
    // image; an inverted crop gives 0.
    walk_.nu = int32_t(std::clamp<int64_t>(std::min<int64_t>(int64_t(out.CropPosX_End) - out.CropPosX_Beg, countU), 0, countU));
    walk_.nv = int32_t(std::clamp<int64_t>(std::min<int64_t>(int64_t(out.CropPosY_End) - out.CropPosY_Beg, countV), 0, countV));
    int64_t origin = 0;
    place(ch, bpl, origin, walk_.dstU, walk_.dstV);
    walk_.dst = image() + origin;
    if (out.pbyOutMaskROI) {
        place(1, W, origin, walk_.maskU, walk_.maskV);
        walk_.mask = out.pbyOutMaskROI + origin;
    } else {
        // With both steps 0, mask writes through the walk land on one spare byte, and the writer
        // needs no test for a missing mask.
        walk_.mask = &scratchMask_, walk_.maskU = walk_.maskV = 0;
    }
    // On a millionth of a degree: an angle of the measurement's steps comes as a float's
    // or a double's multiple of a tenth, and a ten-millionth apart they turn a page and
    // its transpose by steps a unit apart.
    const double a = std::nearbyint(cdcHalf(r_.side(), out.dOutAngleA, out.dOutAngleB) * 1e6) / 1e6 * -0.01745329;
    constexpr int kBits = 11 + kCdcWalkExtraBits;
    const int64_t j = std::llround(std::ldexp(std::cos(a), kBits - 1)), i = std::llround(std::ldexp(std::sin(a), kBits - 1));
    walk_.J = 2 * j, walk_.I = 2 * i;
    if (out.IsSheetFrame) {
        // Laid out about the sheet's centre, half a step per pixel each way.
        const int64_t n = int64_t(out.CropPosX_End) - out.CropPosX_Beg, m = int64_t(out.CropPosY_End) - out.CropPosY_Beg;
        const int64_t cx = std::llround(std::ldexp(out.dSheetCentreX, kBits));
        const int64_t cy = std::llround(std::ldexp(out.dSheetCentreY, kBits));
        // With n = 4 the columns lie at -3j, -j, +j and +3j from the centre along the row, evenly
        // to both sides; an odd count puts its middle pixel on the centre itself.
        walk_.X0 = cx - j * (n - 1) + i * (m - 1);
        walk_.Y0 = cy - i * (n - 1) - j * (m - 1);
    } else {
        // Otherwise the crop's first pixel is turned about the source's origin, with the same
        // steps as the walk.
        walk_.X0 = walk_.J * out.CropPosX_Beg - walk_.I * out.CropPosY_Beg;
        walk_.Y0 = walk_.I * out.CropPosX_Beg + walk_.J * out.CropPosY_Beg;
    }
}

int CdcOutputFrame::finish(int rc, CdcOutputOutcome outcome)
{
    const CdcSide side = r_.side();
    CDCInfo& info = r_.info;
    // After a failure the buffer is dropped and the source it stood aside for is not overwritten.
    // Bytes past a row's pixels are left as they were.
    if (outcome == CdcOutputOutcome::Complete && tmp_.p) {
        const size_t n = size_t(std::min<int64_t>(int64_t(r_.out.OutWidth) * a_.dstChannels, a_.dstBytesPerLine));
        for (int32_t y = 0; y < r_.out.OutHeight; ++y)
            std::memcpy(a_.dst + int64_t(y) * a_.dstBytesPerLine, tmp_.p + int64_t(y) * a_.dstBytesPerLine, n);
    }
    // FailedKeepMark leaves the side's failure mark at whatever it was before.
    if (outcome != CdcOutputOutcome::FailedKeepMark)
        cdcHalf(side, info.IsDocFailedA, info.IsDocFailedB) = outcome == CdcOutputOutcome::Complete ? 0 : 1;
    const CDCIn& in = r_.in;
    const int32_t L = cdcHalf(side, in.nTopImageANextLines, in.nTopImageBNextLines);
    int32_t& bottomLeft = cdcHalf(side, info.nLastImageBottomLeftPosA, info.nLastImageBottomLeftPosB);
    int32_t& bottom = cdcHalf(side, info.nLastImageBottomPosA, info.nLastImageBottomPosB);
    // Takes the look-ahead lines off both positions, whatever the outcome: 1050 with 40 lines
    // becomes 1010. A second call for the same output would take them off again.
    if (L > 0 && cdcHalf(side, in.pTopImageANext, in.pTopImageBNext)) bottomLeft -= L, bottom -= L;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pInfo->nLastImageBottomLeftPos=%d\n", bottomLeft);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pInfo->nLastImageBottomPos=%d\n", bottom);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
