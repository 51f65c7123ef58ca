// GetMultipleImage: hands out the outputs of one page one per call: what MultiStream
// made or the documents a flatbed DeskewCrop left in the multi-crop result store. Each
// producer's page empties both (DropMultipleImageOutputs), so at most one holds any.
#include <cstdio>
#include <cstring>

#include "imagelib/exports/multi_crop_flatbed.h"
#include "imagelib/exports/multi_stream_list.h"
#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"

namespace {

// pDes: the output step's block, NULL until an output is handed out.
void HandOutStreamOutput(ExportFrame& frame, void** pDes, NIDATA& ni)
{
    std::list<MultiStreamNode>& list = MultiStreamList();
    uint16_t& outMode = ni.OutImage.OutMode;
    auto node = list.begin();
    if (outMode != 0)
        while (node != list.end() && !(node->Type & outMode)) ++node;
    if (node == list.end()) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NODATA);
        return;
    }
    void* block = AllocateMemory(nullptr, node->Bytes, kAllocZeroFill);
    if (!block) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return;
    }
    if (outMode == 0) outMode = node->Type;
    *pDes = block;
    std::memcpy(block, node->Data, node->Bytes);
    frame.WriteBack(uint32_t(node->Width), uint32_t(node->Height));
    FreeMemory(node->Data);
    list.erase(node);
    frame.SetResult({SS_SUCCESS, int64_t(list.size())});
}

void HandOutStoredDocument(ExportFrame& frame, void** pDes, NIDATA& ni, void* pDocInfo)
{
    McdResultStore& store = McdLibraryStore();
    if (!store.images || store.position >= store.count || !store.images[store.position]) {
        McdFreeStore(&store);
        MDBG(kLogExport, "", "", "[%s:%d] %s Fail\n", VELTRO_HERE);
        frame.Fail(SS_ILLEGALDATA, ERR_NODATA);
        return;
    }
    const int32_t left = HandOutDocument(&store, pDes, ni, pDocInfo);
    frame.SetResult({SS_SUCCESS, left});
    MDBG(kLogExport, "", "", "[%s:%d] %s GetMultipleImage out(Success)\n", VELTRO_HERE);
    char name[48];
    std::snprintf(name, sizeof(name), "DeskewCrop_FB_out%d.tif", int(left + 2));
    DumpDocument(ni, *pDes, name);
}

}  // namespace

// pNi NULL -4003 / -1013; pDes NULL, or *pDes neither NULL nor a block the library
// handed out (the page, a pointer into a block, a released block, any block of the
// caller's), -4007 / -1018 with *pDes untouched. A MultiStream output: the first one
// of the kind OutMode asks (any with OutMode 0, which then takes its kind; none -4003 /
// -1009) copied into a new block. Otherwise the next stored document, a given DocInfo
// its angle; none left -4005 / -1009 with *pDes untouched. Either output takes the place
// of *pDes, whose block of the library is released after success. *pStatus: outputs or
// documents still waiting.
extern "C" int64_t GetMultipleImage(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
try {
    ExportFrame frame("GetMultipleImage", "KZGMI", pSrc, pDes, pNi, pStatus);
    MDBG(kLogPlain, "", "", "[%s:%d] %s GetMultipleImage in \n", VELTRO_HERE);
    if (!frame.CheckRecord()) return frame.Finish();
    if (!pDes) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    // Either output replaces *pDes only once it is made, and only a block the library
    // handed out is released.
    const bool stream = !MultiStreamList().empty();
    OutputStep output(frame, stream ? contract::GetMultipleImageStream : contract::GetMultipleImageStore, pSrc, pDes);
    if (!output.Accept(0)) return frame.Finish();
    if (stream)
        HandOutStreamOutput(frame, output.Output(), *pNi);
    else
        HandOutStoredDocument(frame, output.Output(), *pNi, pExtra);
    return frame.Finish();
} catch (...) {
    return ExportThrew("GetMultipleImage", pStatus);
}
