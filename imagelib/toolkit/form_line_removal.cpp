// Form-line removal driver.
#include "imagelib/toolkit/form_line_removal.h"

#include "imagelib/helpers/allocation_watch.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/toolkit/debug_output.h"
#include "imagelib/toolkit/form_line_analysis.h"
#include "imagelib/toolkit/form_line_dense_runs.h"
#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/form_line_records.h"
#include "imagelib/toolkit/form_line_short_line_groups.h"
#include "imagelib/toolkit/plane_conversion.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// The limit fits the labels of flrLineLabelDecision: 16 for a line too short and 32 for a
// direction not asked for stay ink, while 64 is erased.
constexpr uint8_t kLastInkLabel = 32;  // labels 0..32 pack to ink, 64 and 128 to paper

// The label plane and packer take 16-bit row distances and 32-bit sizes.
bool Describable(int32_t width, int32_t height, int32_t bytesPerLine)
{
    // The driver hands width to the packer as a 16-bit row distance, hence 65535. The products are
    // formed in 64 bits so that they cannot wrap before the comparison. A width of 2481 needs at
    // least 311 bytes per row.
    return width > 0 && height > 0 && width <= 65535 && bytesPerLine >= (int64_t(width) + 7) / 8 &&
           bytesPerLine <= 65535 && int64_t(width) * height <= int64_t(UINT32_MAX) &&
           int64_t(bytesPerLine) * height <= int64_t(UINT32_MAX);
}

ZRResult DumpResult(const ZRImage& plane, ZROwnerTag tag)
{
    if (!(GetDebugLevel() & kDebugImages)) return ZR_ERR_DISABLED;
    char name[256];
    zrFormatEscaped(name, sizeof(name), "%s_Result.tif", "");
    uint8_t* copy = nullptr;
    return zrDumpImage(1, kFlrPool, plane.ucpData, &copy, plane.iWidth, plane.iHeight, plane.usXResolution, 64, 255,
                       500, 2, name, tag);
}

}  // namespace

// The page is unpacked to one byte per pixel, the analysis labels that plane and collects short
// lines, and these are grouped, tabulated and searched for dense runs to be restored before
// packing. Each step needs the result of the one before, so the first failure skips the rest and
// control still reaches the clean-up at the end.
int32_t flrFormLinesRemoval(const uint8_t* page, int32_t width, int32_t height, int32_t bytesPerLine,
                            uint16_t resolution, uint8_t** output, uint16_t* outputBytesPerLine, uint8_t lineMask,
                            int16_t minLength)
{
    const ZROwnerTag tag = ZR_OWN_TAG();
    // Set up before the first allocation, so the Failed test after the last analysis step covers
    // the whole run.
    const AllocationWatch allocations;
    zrInitAngleConstants();
    if (!page || !output || !outputBytesPerLine) return ZR_ERR_PARAM;
    *outputBytesPerLine = uint16_t(bytesPerLine);
    if (!Describable(width, height, bytesPerLine)) return ZR_ERR_PARAM;
    // Scales from 300 dpi with truncation: 100 at 200 dpi becomes 66. The value -1 must pass
    // unscaled, because flrLineLabelDecision then falls back to iMinLineSpan.
    FLRLineRequest request{lineMask, minLength == -1 ? -1 : int32_t(resolution) * minLength / 300};
    FLRParam param;
    flrParamInit(&param, resolution);
    ZRImage source{};
    source.ucpData = const_cast<uint8_t*>(page);  // read only: polarity 1 leaves it alone
    source.iWidth = width, source.iHeight = height;
    source.usXResolution = source.usYResolution = resolution;
    source.ucBitsPerPixel = 1;
    source.iBytesPerLine = bytesPerLine;
    ZRImage plane{};
    zrImageSetOwner(&plane, tag, ZR_STORAGE_TRACKED);
    FLRLineList shortLines;
    flrLineListInit(&shortLines, tag, ZR_STORAGE_TRACKED);
    FLRChain groups, tables;
    flrInitChain(&groups, tag, ZR_STORAGE_TRACKED);
    flrInitChain2(&tables, tag, ZR_STORAGE_TRACKED);
    // Remembered now because *output is no longer null after the allocation. It keeps the failure
    // path from freeing a buffer the caller supplied.
    const bool allocated = !*output;
    if (allocated) {
        *output = static_cast<uint8_t*>(AllocateMemory(nullptr, uint64_t(height) * uint64_t(bytesPerLine), kZrZeroFill));
        if (!*output) return ZR_ERR_NOMEM;
    }
    ZRResult rc = zrBitsToGray(kFlrPool, &source, &plane, width, 1);
    if (rc == ZR_SUCCESS) rc = flrAnalyseObject(&plane, &param, &request, &shortLines);
    if (rc == ZR_SUCCESS) rc = flrGroupShortLines(&shortLines, &groups);
    if (rc == ZR_SUCCESS) rc = flrBuildGroupTables(&plane, &groups, &tables);
    if (rc == ZR_SUCCESS) rc = flrFindDenseRuns(&plane, &tables);
    if (rc == ZR_SUCCESS) rc = flrRestoreDenseRuns(&plane, &tables);
    // Steps pass over what they could not get a block for: the lines found may not be all.
    if (rc == ZR_SUCCESS && allocations.Failed()) rc = ZR_ERR_NOMEM;
    if (rc == ZR_SUCCESS) {
        // The result is dropped on purpose: with debug images off it is ZR_ERR_DISABLED, which
        // must not fail the call.
        DumpResult(plane, tag);
        rc = zrPackBitsOutsideRange(kFlrPool, plane.ucpData, width, height, uint16_t(width), *outputBytesPerLine, 0,
                                    kLastInkLabel, output, 0, 1, tag);
    }
    if (rc != ZR_SUCCESS && allocated) {
        // Freed and set to null together, so the caller is not left with a pointer to released
        // memory.
        FreeMemory(*output);
        *output = nullptr;
    }
    // Releases the tracked blocks on success and failure alike. The output page comes from
    // AllocateMemory and is left for the caller.
    return FreeOwnerBlocks(kFlrPool, rc, tag);
}
