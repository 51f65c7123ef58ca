// Entry of the dynamic-threshold engine. One run:
//  1. paper and background analysis (GetMean) for the page's mean paper level;
//  2. gray copy and N x N reduced image (N by resolution class), with the dark level;
//  3. edge map and page class from the reduced image;
//  4. the resolution class's threshold family paints black into the result image;
//  5. the result is packed into 1-bit lines in the caller's buffer.
// The working images live in one block of the library allocator, kept only for a next
// run of the same page size (engine_state.h).
#include "imagelib/threshold/orvel.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/product_settings.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/threshold/edge_map.h"
#include "imagelib/threshold/engine_dump.h"
#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/gamma_reduce.h"
#include "imagelib/threshold/orvel2.h"
#include "imagelib/threshold/paper_edge.h"
#include "imagelib/threshold/shade_cells.h"
#include "imagelib/threshold/stroke_insides.h"
#include "imagelib/threshold/threshold_family.h"

#include <cstring>

namespace {

constexpr uint32_t kSettingDySensitivity = 40;
constexpr uint32_t kSettingForceGamma = 41;
constexpr uint8_t kModeSecondGeneration = 10;
constexpr int kCellFrom900dpi = 8;
constexpr uint8_t kMaxLevel = 128;
constexpr uint32_t kDarkPercent = 100;
constexpr double kLongestStemInches = 0.3;  // an l or a bracket of large print, shorter than a streak

int64_t fail(int64_t* pStatus, int64_t status, int64_t msg)
{
    if (pStatus)
        *pStatus = status;
    return msg;
}

orvel::SourcePage sourcePageOf(const uint8_t* src, const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    orvel::SourcePage page;
    page.data = src;
    page.pixel = in.Pixel;
    page.line = in.Line;
    page.stride = static_cast<int64_t>(StrideOf(in));
    page.bytesPerPixel = in.BitsPerPixel / 8;
    page.colourOffset = (in.BitsPerPixel == 32 && (in.ScanMode & kModePadRGB)) ? 1 : 0;
    page.colorFilter = ni.OutImage.BW.ColorFilter;
    page.scanMode = in.ScanMode;
    return page;
}

// Cell edge N of the page's resolution class.
int cellSizeFor(uint16_t xres)
{
    if (xres < 250)
        return 2;
    if (xres < 500)
        return 3;
    if (xres < 900)
        return 4;
    return kCellFrom900dpi;
}

uint8_t reducePage(int cell, const orvel::SourcePage& page, uint8_t* gamma, uint8_t* reduced,
                   uint8_t level, uint8_t forceGamma)
{
    switch (cell) {
    case 2:
        return orvel::Convert200dpiGamma(page, gamma, reduced, level, kDarkPercent, forceGamma);
    case 3:
        return orvel::Convert300dpiGamma(page, gamma, reduced, level, kDarkPercent, forceGamma);
    case 4:
        return orvel::Convert600dpiGamma(page, gamma, reduced, level, kDarkPercent, forceGamma);
    default:
        return orvel::ConvertNdpiGamma(page, gamma, reduced, level, kDarkPercent, cell, forceGamma);
    }
}

// Side in cells of the least paper or tint a mark's edge is judged against: 0.08 inch,
// wider than the inside of a bold stroke.
double groundSide(uint16_t xres, int cell)
{
    return 0.08 * xres / cell;
}

// The same as an area in cells.
uint64_t groundCells(uint16_t xres, int cell)
{
    const double side = groundSide(xres, cell);
    return uint64_t(side * side + 0.5);
}

// Cells of the least field at the flat level: 0.2 x 0.2 inch, wider than a bold
// letter's stroke.
uint64_t fieldCells(uint16_t xres, int cell)
{
    const double side = 0.2 * xres / cell;
    return uint64_t(side * side + 0.5);
}

void runFamily(int cell, const orvel::WorkImages& img, const orvel::FamilyArgs& args)
{
    switch (cell) {
    case 2:
        orvel::Threshold200dpi(img, args);
        break;
    case 3:
        orvel::Threshold300dpi(img, args);
        break;
    case 4:
        orvel::Threshold600dpi(img, args);
        break;
    default:
        orvel::Threshold900dpi(img, args, cell);
        break;
    }
}

}  // namespace

int64_t DoOrvel(uint8_t* dst, const uint8_t* src, NIDATA* pNi, int64_t lines, int64_t* pStatus,
                int32_t flag)
{
    NIInImage& in = pNi->InImage;
    NIBWOutput& bw = pNi->OutImage.BW;
    if (bw.Mode == kModeSecondGeneration)
        return DoOrvel2(dst, src, pNi, lines, pStatus, flag);
    if (in.SamplePerPixel > 3 || (in.BitsPerPixel != 8 && in.BitsPerPixel != 24 && in.BitsPerPixel != 32))
        return fail(pStatus, ERR_BITSUNSUPPORTED, SS_NOTSUPPORT);
    if (in.Pixel == 0 || in.Line == 0)
        return fail(pStatus, ERR_ILLEGALDATA, SS_BITSUNSUPPORTED);

    ORVEL_LOG("\n%d:[%s:%d] DoOrvel In\n");
    orvel::DumpEngineInput(src, in);
    ORVEL_LOG("%d:[%s:%d] ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, ImageHeight=%d, Background=%d\n",
              in.ScanMode, in.BitsPerPixel, static_cast<int>(in.BytesPerLine), static_cast<int>(in.Pixel),
              static_cast<int>(in.Line), in.BackgroundColor);
    // Rows of Pixel / 8 bytes where the caller left their length 0, stated back only when
    // the 16-bit field holds it.
    if (bw.BytesPerLine == 0 && !StateBWRowBytes(bw, in.Pixel >> 3))
        return fail(pStatus, ERR_ILLEGALDATA, SS_BITSUNSUPPORTED);
    if (bw.DyThreshold == 0)
        GetProductSetting(nullptr, nullptr, kSettingDySensitivity, &bw.DyThreshold);
    const int32_t S = bw.DyThreshold;
    orvel::engineState().engineDyThreshold = S;

    const int cell = cellSizeFor(in.XRes);
    orvel::WorkImages img;
    img.pixel = in.Pixel;
    img.line = in.Line;
    img.cols = in.Pixel / cell;
    img.rows = in.Line / cell;
    const uint64_t pageSize = uint64_t(in.Pixel) * in.Line;
    const uint64_t mapSize = uint64_t(img.rows + 1) * uint64_t(img.cols);
    const uint64_t cells = uint64_t(img.rows) * uint64_t(img.cols);
    // The shade queue first, where the block's alignment holds for its entries.
    uint8_t* area = orvel::acquireWorkArea(4 * cells + 2 * pageSize + 4 * mapSize);
    if (!area)
        return fail(pStatus, ERR_LOWMEMORY, SS_LOWMEMORY);
    uint32_t* shadeQueue = reinterpret_cast<uint32_t*>(area);
    uint8_t* gamma = area + 4 * cells;  // fully written by the reduction
    uint8_t* result = gamma + pageSize;
    uint8_t* reduced = result + pageSize;
    uint8_t* edges = reduced + mapSize;
    uint8_t* shade = edges + mapSize;
    uint8_t* ground = shade + mapSize;
    std::memset(result, 255, pageSize);
    std::memset(reduced, 0, 2 * mapSize);

    const orvel::SourcePage page = sourcePageOf(src, *pNi);
    orvel::PaperMean paper;
    if (orvel::GetMean(page, in.BitsPerPixel, in.XRes, in.BackgroundColor, paper) != 0)
        return fail(pStatus, ERR_LOWMEMORY, SS_LOWMEMORY);
    uint8_t forceGamma = 0;
    if (paper.light)
        GetProductSetting(nullptr, nullptr, kSettingForceGamma, &forceGamma);

    const uint8_t dark = reducePage(cell, page, gamma, reduced, paper.mean, forceGamma);

    orvel::FamilyArgs args;
    args.level = dark < paper.mean ? (paper.mean + dark) >> 1 : paper.mean;
    if (args.level > kMaxLevel)
        args.level = kMaxLevel;
    if (img.rows > 2)
        orvel::BuildEdgeMap(reduced, edges, img.cols, img.rows, S,
                            orvel::CurvedValue(orvel::kWhitePaper, paper.mean, forceGamma));
    orvel::MarkShadeCells(reduced, edges, img.cols, img.rows, args.level, S & 0x7F, groundCells(in.XRes, cell), shade,
                          ground, shadeQueue);
    orvel::ReleaseStrokeInsides(reduced, img.cols, img.rows, S & 0x7F, int64_t(groundSide(in.XRes, cell) + 0.5), shade,
                                shadeQueue);
    orvel::MarkFieldCells(reduced, edges, img.cols, img.rows, args.level, S & 0x7F, fieldCells(in.XRes, cell), shade,
                          shadeQueue);
    args.shadeContrast = S & 0x7F;
    args.longestStem = int64_t(kLongestStemInches * in.YRes / cell);
    args.pageClass = orvel::PageClassOf(edges, img.cols, img.rows);
    args.flag = flag;
    args.skipCellPass = (bw.DyThreshold & 0x80) != 0;

    img.gamma = gamma;
    img.result = result;
    img.reduced = reduced;
    img.edges = edges;
    img.shade = shade;
    img.ground = ground;
    runFamily(cell, img, args);

    pNi->OutImage.ImageHeight = in.Line;
    if (pNi->OutImage.OutMode & 1) {
        if (Gray2BW(dst, result, in.Line, in.Pixel, bw.BytesPerLine, 127, bw.BackgroundColor) != 0 &&
            pStatus)
            *pStatus = ERR_PROCESSFAIL;
        pNi->OutImage.ImageWidth = uint32_t(bw.BytesPerLine) * 8;
    } else {
        pNi->OutImage.ImageWidth = in.Pixel;
    }

    const int32_t outWidth = static_cast<int32_t>(pNi->OutImage.ImageWidth);
    MDBG_IMG(0, dst, outWidth, static_cast<int32_t>(pNi->OutImage.ImageHeight), outWidth / 8, 1, in.XRes,
             in.YRes, "dynamic_bw.tif");
    ORVEL_LOG("%d:[%s:%d] DoOrvel out \n\n");
    return 0;
}
