// The flatbed path of the whole-page crop exports (see multi_crop_flatbed.h).
#include "imagelib/exports/multi_crop_flatbed.h"

#include <cstdio>

#include "imagelib/exports/crop_request_fields.h"
#include "imagelib/exports/multi_stream_list.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "veltro/doc_info.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/tight_page.h"
#include "imagelib/multicrop/multi_crop_deskew.h"
#include "veltro/deskew_crop_exports.h"

namespace {

// Splits one flatbed page into its documents and passes them out one at a time. The shared state
// is the result store: the engine run fills it and sets its position to 0, the edge clean-up swaps
// images and sizes inside it, and each hand-out takes the entry at the position and moves on. The
// page checks belong before the run, since the run reads the record and page without checking
// them, and the clean-up before the first hand-out, which empties slots.
constexpr uint8_t kEngineEdgeSteps = 0x06;  // edge clean or laminator cut-out
constexpr uint8_t kIdCard = 0x04, kIdCardBorder = 0x08;

const char* File() { return VeltroSourceName(__FILE__); }

struct PixelLayout {
    uint8_t bits, samples;
};

PixelLayout LayoutOfMode(uint8_t mode, const NIInImage& caller)
{
    switch (mode) {
    case kModeBW: return {1, 1};
    case kModeGray: return {8, 1};
    case kModeRGB: return {24, 3};
    case kModeRGBPad:
    case kModePadRGB: return {32, 4};
    // Any other mode keeps the depth and samples of the caller's page.
    default: return {caller.BitsPerPixel, caller.SamplePerPixel};
    }
}

// The record EdgeCleanup gets for one document: the caller's settings over the
// document's own size and layout.
NIDATA DocumentRecord(const NIDATA& caller, uint64_t width, uint64_t height)
{
    const NIInImage& cin = caller.InImage;
    const NIOutImage& cout = caller.OutImage;
    // Starts zeroed, so whatever is not copied below stays 0: the page's AutoCrop, Rotate and
    // Merge2Side requests do not reach the single document.
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    NIOutImage& out = ni.OutImage;
    in.ScanType = cin.ScanType;
    // A colour mode in the low byte of OutMode takes precedence; the page's ScanMode counts only
    // when that gives 0. The layout below follows the mode chosen here.
    in.ScanMode = ColorModeOf(uint8_t(cout.OutMode)) ? ColorModeOf(uint8_t(cout.OutMode)) : ColorModeOf(cin.ScanMode);
    const PixelLayout layout = LayoutOfMode(in.ScanMode, cin);
    in.BitsPerPixel = layout.bits;
    in.SamplePerPixel = layout.samples;
    out.OutMode = cout.OutMode & 0x7F;
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(height);
    in.CurPages = cin.CurPages;
    in.ScanTypeMaxWidth = cin.ScanTypeMaxWidth;
    in.XRes = cin.XRes;
    in.YRes = cin.YRes;
    in.BackgroundColor = cin.BackgroundColor;
    // Computed from the document's own width, because the caller's row length belongs to the whole
    // page.
    in.BytesPerLine = uint32_t(MinBytesPerLine(width, layout.bits));
    out.BW.BackgroundColor = cout.BW.BackgroundColor;
    out.Gray.BackgroundColor = cout.Gray.BackgroundColor;
    out.Color.BackgroundColorR = cout.Color.BackgroundColorR;
    out.Color.BackgroundColorG = cout.Color.BackgroundColorG;
    out.Color.BackgroundColorB = cout.Color.BackgroundColorB;
    out.Edge = cout.Edge;
    // Bit 0x08 never reaches EdgeCleanup: 0x0C goes in as 0x04.
    out.EdgeCleanup = uint8_t((cout.EdgeCleanup & ~kIdCardBorder) | kIdCard);
    return ni;
}

}  // namespace

int32_t MultiCropOptionOf(uint8_t autoCrop, uint8_t rotate)
{
    // Indexed by rotate: 3 gives 9 with auto crop and 11 without.
    static const int32_t withAutoCrop[] = {2, 0, 4, 9, 13, 17};
    static const int32_t withoutAutoCrop[] = {0, 3, 6, 11, 15, 19};
    // Keeps the index inside the six entries; larger values get option 0.
    if (rotate > 5) return 0;
    return autoCrop ? withAutoCrop[rotate] : withoutAutoCrop[rotate];
}

bool CheckWholePage(ExportFrame& frame, const void* pSrc, const NIDATA* pNi)
{
    // Must come first, as pNi is dereferenced further down.
    if (!frame.CheckRecord()) return false;
    if (!pSrc) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return false;
    }
    return frame.CheckScanMode(ColorModeOf(pNi->InImage.ScanMode) > 1) && frame.CheckShape();
}

bool CheckFlatbedPage(ExportFrame& frame, const NIDATA& ni, const char* name)
{
    const NIInImage& in = ni.InImage;
    const uint8_t mode = ColorModeOf(in.ScanMode);
    // The engine writes one or three bytes a pixel: the depth must be the mode's.
    if (!((in.BitsPerPixel == 8 && mode == kModeGray) || (in.BitsPerPixel == 24 && mode == kModeRGB))) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s %s out(BITSUNSUPPORTED)\n", File(), __LINE__, name, name);
        frame.Fail(SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED);
        return false;
    }
    if (in.BackgroundColor >= 128) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s not support\n", File(), __LINE__, name);
        frame.Fail(SS_NOTSUPPORT, ERR_ILLEGALDATA);
        return false;
    }
    return true;
}

int32_t RunMultiCrop(const void* pSrc, NIDATA& ni, int32_t option, const MultiCropMargins& m, McdResultStore* store)
{
    // The engine receives the addresses of the store's fields and sets them anew, so the blocks
    // they still hold have to be released before the call.
    if (store == &McdLibraryStore())
        DropMultipleImageOutputs();
    else
        McdFreeStore(store);
    NIInImage& in = ni.InImage;
    const NIOutImage& out = ni.OutImage;
    MDBG(kLogPlain, "", "", "[Interface]\tline: %d: \n", __LINE__);
    // The engine reads rows back to back: a padded page goes in as a tight copy.
    const TightPage page(pSrc, in);
    // Uses the engine's own memory code, which MultiCropFailure turns into the low memory answer.
    // The store is already empty here.
    if (!page.pixels()) return 2;
    const int32_t result = MultiCropDeskew(
        in.Pixel, in.Line, page.pixels(), in.ScanMode, in.XRes, in.YRes, m.top, m.bottom, m.left,
        m.right, m.between, option, out.Color.BackgroundColorR, out.Color.BackgroundColorG,
        out.Color.BackgroundColorB, out.Gray.BackgroundColor, out.AutoCrop, in.BackgroundColor, GetDebugLevel(),
        &store->images, &store->width, &store->height, &store->count, &store->angle, out.AdjCrop.Top,
        out.AdjCrop.Bottom, out.AdjCrop.Left, out.AdjCrop.Right, &ni, &store->x_point, &store->y_point);
    MDBG(kLogPlain, "", "", "[Interface]\tline: %d: MCDResult=%d\n", __LINE__, result);
    // A negative count is treated as no documents, which also keeps angle_count from going below
    // 0.
    if (store->count < 0) store->count = 0;
    store->position = 0;
    // The angle array may be absent; a count of 0 then stops HandOutDocument from reading it.
    store->angle_count = store->angle ? store->count : 0;
    // Entries left by a failed run are dropped before the store is kept, so no later call can
    // fetch them.
    if (result != 0) McdFreeStore(store);
    McdKeepStore(*store);
    return result;
}

ImageResult MultiCropFailure(int32_t result, const char* name)
{
    // Meant for nonzero results only: 0 would land in the default branch and be reported as an
    // unknown failure, as 1 is.
    switch (result) {
    case 2:
        MDBG(kLogExport, "", "", "[%s:%d] %s %s out(Fail-Low Memory)\n", File(), __LINE__, name, name);
        return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case 3:
        MDBG(kLogExport, "", "", "[%s:%d] %s %s out(not support)\n", File(), __LINE__, name, name);
        return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    default:
        MDBG(kLogExport, "", "", "[%s:%d] %s %s out(unknow fail)\n", File(), __LINE__, name, name);
        return {SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL};
    }
}

bool CleanDocumentEdges(McdResultStore* store, const NIDATA& caller, const char* name)
{
    const uint8_t steps = caller.OutImage.EdgeCleanup;
    // Bit 0x08 alone asks for nothing here: 0x08 & 0x06 is 0, and the documents stay as they are.
    if (!(steps & kEngineEdgeSteps) || !store->images) return true;
    if ((steps & (kIdCard | kIdCardBorder)) == (kIdCard | kIdCardBorder))
        MDBG(kLogExport, "", "",
             "[Interface]\tline:%d: Warning!! MCD don't support EDGE_TAIWANIDCARDBORDER mode. Change to "
             "EDGE_TAIWANIDCARD.\n",
             __LINE__);
    for (int32_t i = 0; i < store->count; ++i) {
        // A reference to the slot, so the assignment after a successful clean-up changes the store
        // itself.
        uint8_t*& image = store->images[i];
        if (!image) continue;
        // Built anew for each document, since EdgeCleanup reports the resulting size in this
        // record and the sizes differ between documents.
        NIDATA ni = DocumentRecord(caller, store->width[i], store->height[i]);
        int64_t status = 0;
        MDBG(0x80000002, "", "", "[%s:%d] %s Call EdgeCleanup().\n", File(), __LINE__, name);
        // Into a block of its own: a cut-out larger than the document is not laid over it.
        void* cleaned = nullptr;
        const int64_t msg = EdgeCleanup(image, &cleaned, &ni, nullptr, &status);
        // Success without a block counts as a failure too, so the document is not replaced by
        // null.
        if (msg == SS_SUCCESS && cleaned) {
            // The old image is released only once its replacement exists; a failed clean-up
            // therefore still has the original in the slot.
            FreeMemory(image);
            image = static_cast<uint8_t*>(cleaned);
            // The new block waits in the store for a later hand-out, beyond the end of this call.
            KeepAcrossCalls(image);
            store->width[i] = ni.OutImage.ImageWidth;
            store->height[i] = ni.OutImage.ImageHeight;
        } else {
            MDBG(kLogExport, "", "", "[%s:%d] %s %s out - EdgeCleanup failed! Out=%d, Status=%d\n", File(), __LINE__,
                 name, name, int(msg), int(status));
            // Other failures move on to the next document. This one also discards the documents
            // already cleaned.
            if (msg == SS_LOWMEMORY) {
                McdFreeStore(store);
                return false;
            }
        }
    }
    return true;
}

int32_t HandOutDocument(McdResultStore* store, void** pDes, NIDATA& ni, void* pDocInfo)
{
    // Expects an entry to be left, with position below count and images set; neither is checked
    // here.
    const int32_t i = store->position;
    *pDes = store->images[i];
    // Ownership passes to the caller. With the slot cleared, emptying the store cannot free the
    // image just handed out.
    store->images[i] = nullptr;
    ni.OutImage.ImageWidth = uint32_t(store->width[i]);
    ni.OutImage.ImageHeight = uint32_t(store->height[i]);
    // Read before the store may be emptied below. Without an angle for this entry, SkewedAngle
    // keeps its value.
    if (pDocInfo && store->angle && i < store->angle_count)
        static_cast<DocInfo*>(pDocInfo)->SkewedAngle = store->angle[i];
    store->position = i + 1;
    // With three documents the calls return 2, 1 and 0, and the last one empties the store.
    const int32_t left = store->count - store->position;
    if (left <= 0) McdFreeStore(store);
    return left;
}

void DumpDocument(const NIDATA& ni, const void* image, const char* name)
{
    // CheckFlatbedPage lets through only 8-bit gray and 24-bit colour, so whatever is not gray is
    // dumped as 24 bits.
    const uint32_t bits = ColorModeOf(ni.InImage.ScanMode) == kModeGray ? 8 : 24;
    const NIOutImage& out = ni.OutImage;
    MDBG_IMG(kLogPlain, image, int32_t(out.ImageWidth), int32_t(out.ImageHeight),
             int32_t(MinBytesPerLine(out.ImageWidth, bits)), DumpKindOf(bits), ni.InImage.XRes, ni.InImage.YRes, name);
}

void LogFlatbedMemory(const char* name)
{
    if (GetInitializeStatus() > 0 || !(GetDebugLevel() & kDebugMemoryStats)) return;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Current memory usage: %u\n", File(), __LINE__, name,
         MemoryUsage_Current());
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Maximum memory usage: %u\n", File(), __LINE__, name, MemoryUsage_Max());
}
