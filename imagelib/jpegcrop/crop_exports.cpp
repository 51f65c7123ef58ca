// This file holds the JPEG crop exports: the export frame (entry and exit lines) around
// the job id of the page, the release of the job on failure and at the page's end, and
// the crop jobs.
#include "veltro/jpeg_crop_exports.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/record_shape.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/jpegcrop/crop_engine_keep.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpegcrop/crop_mode.h"
#include "imagelib/jpegcrop/crop_output_raster.h"

namespace {

using Entry = ExportLines::Entry;
using Exit = ExportLines::Exit;

// The export's own lines carry its name, whichever helper writes them.
#define CROP_LOG(level, fmt, ...) \
    MDBG(level, "", "", "[%s:%d] %s " fmt, frame.File(), __LINE__, frame.Name(), ##__VA_ARGS__)

struct CropCall {
    int64_t contScan;
    RequestStrip request;  // its kind and bytes by the caller's record (RequestOf)
};

void releaseJob(const ExportFrame& frame, NIDATA* pNi)
{
    uint8_t& id = pNi->OutImage.InternalUse;
    CROP_LOG(kLogExport, "Function resets. KZJPGImageId=%d\n", id);
    jpgKZReset(&id, 0);
}

// The page's job as a call found it: a failed call puts it back, so the same call given
// again answers as it would have. A strip short of memory leaves the blocks as they
// were, and output reads the blocks, so the record, a strip the call joined, the lines
// the sides' next pages skip and, for a page of a continuous crop, the strip-wise
// engine's state are all such a call changes. Only a page being turned into JPEG
// batches cannot be put back: its job ends. A call left by a throw fails as one that
// answers.
class HeldJob {
public:
    HeldJob(const ExportFrame& frame, NIDATA& ni)
        : frame_(frame), ni_(ni), id_(ni.OutImage.InternalUse), begun_(id_ == 0),
          requestLines_{jpgKZRequestLines(0), jpgKZRequestLines(1)}
    {
    }
    ~HeldJob()
    {
        if (settled_) return;
        try {
            Fail();
        } catch (...) {
        }
    }
    HeldJob(const HeldJob&) = delete;
    HeldJob& operator=(const HeldJob&) = delete;

    bool Begun() const { return begun_; }
    // The job of the record's id; after a begin, the one this call took.
    bool Find(uint8_t id)
    {
        id_ = id;
        JPGCrop* job = jpgKZJobOf(id);
        if (!job) return false;
        record_ = *job;
        join_ = jpgKZMarkJoin(*job);
        sourceCalls_ = *jpgKZSourceCalls(id);
        return true;
    }
    void StripJoined() { stripJoined_ = true; }
    // The engines' state is kept for a call that may run the strip-wise engine; false
    // when memory ran out for it.
    bool KeepEngines() { return engines_.Take(); }
    // The call answers: what it did to the job stays.
    void Settle() { settled_ = true; }
    // After a failed call: a job this call began goes; one it continued is put back.
    void Fail()
    {
        settled_ = true;
        engines_.PutBack();
        jpgKZRequestLines(0) = requestLines_[0];
        jpgKZRequestLines(1) = requestLines_[1];
        if (begun_) return releaseJob(frame_, &ni_);
        JPGCrop* job = jpgKZJobOf(id_);
        if (!job) return;
        // Lines gathered for JPEG batches, or blocks the call added or flushed without
        // joining a strip as it came, cannot be put back: the job ends.
        const bool batches = record_.pLineBuffer || job->pLineBuffer;
        if (stripJoined_ && !batches) {
            jpgKZUndoJoin(*job, join_);
        } else if (stripJoined_ || job->pLineBuffer != record_.pLineBuffer || job->pFirst != record_.pFirst ||
                   job->nImageStripNum != record_.nImageStripNum) {
            return jpgKZEndJob(id_);
        }
        *job = record_;
        *jpgKZSourceCalls(id_) = sourceCalls_;
    }

private:
    const ExportFrame& frame_;
    NIDATA& ni_;
    uint8_t id_;
    bool begun_, stripJoined_ = false, settled_ = false;
    int64_t requestLines_[2];
    JPGCrop record_{};
    JpgJoinMark join_{};
    int64_t sourceCalls_ = 0;
    KeptCropEngines engines_;
};

// The bytes of a crop's output: the JFIF stream (jfifSize), or `lines` packed rows of
// ImageWidth pixels at the depth the output was written with. askedMode is OutMode as
// the caller gave it: a 32-bit page asked for no colour format keeps its 32 bits.
uint64_t CropOutputBytes(const NIDATA& ni, uint16_t askedMode, uint64_t jfifSize, int64_t lines)
{
    if (jfifSize) return jfifSize;
    if (lines <= 0) return 0;
    uint64_t bits;
    switch (ni.OutImage.OutMode & 0x7F) {
    case kModeGray: bits = 8; break;
    case kModeRGBPad:
    case kModePadRGB: bits = 32; break;
    default: bits = (askedMode & 0x7F) == kModeRGB || ni.InImage.BitsPerPixel != 32 ? 24 : 32;
    }
    return uint64_t(lines) * MinBytesPerLine(ni.OutImage.ImageWidth, bits);
}

// The crop writes a block of its own, whatever *pDes holds, so the page is read whole
// before anything given is written; the output goes through the step once its size is
// known.
struct MadeOutput {
    uint8_t* block = nullptr;
    ~MadeOutput() { FreeMemory(block); }
};

// The caller's *pDes as the call found it, with what a caller's block holds: the page at
// the output's depth (taken before the crop changes the record).
struct GivenOutput {
    const void* block;
    bool page;
    uint64_t stated;
    uint64_t jfifPageBytes;  // a JFIF page: its stream's bytes; 0 for a raster page
};

bool HandOver(ExportFrame& frame, OutputStep& output, const GivenOutput& given, MadeOutput& made, uint64_t bytes)
{
    if (!made.block) {
        // No output (a feed's page that goes on): the block given is still judged, so a
        // block no output may take is refused whether or not this page hands one out.
        if (!given.block) return true;
        if (!output.Accept(0)) return false;
        output.Discard();
        return true;
    }
    uint64_t held = 0;
    if (FindLibraryBlock(made.block, &held) && held < bytes) bytes = held;
    // What the step cannot tell from the record: a JFIF stream larger than a caller's
    // block of the stated size, a page that is a JFIF stream.
    if (given.block && !given.page && bytes > given.stated && !FindLibraryBlockHolding(given.block, nullptr, nullptr))
        return RefuseOutputBlock(frame, __LINE__, "larger than the stated size");
    if (given.page && given.jfifPageBytes && bytes > given.jfifPageBytes)
        return RefuseOutputBlock(frame, __LINE__, "the page's stream is too short");
    if (!output.Accept(bytes)) return false;
    if (output.Block()) {
        std::memcpy(output.Block(), made.block, size_t(bytes));
    } else {
        *output.Bytes() = made.block;
        made.block = nullptr;
    }
    return true;
}

ImageResult runCrop(ExportFrame& frame, const CropCall& c, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                    uint64_t* pulDesJFIFSize, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight, OutputStep& output)
{
    const bool passThrough = jpgKZCropMode().passThrough;
    if (!pNi && passThrough) {
        CROP_LOG(kLogStep, "Reset both side.\n");
        return {SS_SUCCESS, ERR_NONE};
    }
    if (!pNi) {
        CROP_LOG(kLogStep, "Reset all.\n");
        jpgKZReset(nullptr, 1);
        return {SS_SUCCESS, ERR_NONE};
    }
    NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    frame.LogDetail(!(passThrough && c.contScan));
    const int64_t side = SideOf(in);
    // A refused call leaves the page's job as it was.
    if ((in.ScanType < 1 || in.ScanType > 3) && (out.AutoCrop & 0x80)) {
        CROP_LOG(kLogExport, "Error!! Out=%d, Status=%d\n", int32_t(SS_NOTSUPPORT), int32_t(ERR_ILLEGALDATA));
        return {SS_NOTSUPPORT, ERR_ILLEGALDATA};
    }
    if (const char* fault = pSrc ? RecordShapeFault(in, true) : nullptr) {
        CROP_LOG(kLogExport, "Error!!Bad value: %s\n", fault);
        return RecordShapeRefusal(in, {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED});
    }
    const bool jpegIn = in.ScanMode & kModeJpegFlag;
    const void* givenBlock = pDes ? *pDes : nullptr;
    const GivenOutput given{givenBlock, givenBlock && givenBlock == pSrc, CroppedPageBytes(*pNi),
                            jpegIn ? ulSrcJFIFSize : 0};
    MadeOutput made;
    const uint16_t askedMode = out.OutMode;
    const int64_t bits = in.BitsPerPixel;
    const bool jpegOut = (bits == 8 && out.Gray.Compression == 2) ||
                         ((bits == 24 || bits == 32) && out.Color.Compression == 2);
    const uint8_t quality = !jpegOut ? 0 : bits == 8 ? out.Gray.JPEGQuality : out.Color.JPEGQuality;
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    if (plDesStripHeight) *plDesStripHeight = 0;
    if (!pSrc && !pDes) {
        releaseJob(frame, pNi);
        return {SS_SUCCESS, ERR_NONE};
    }
    int64_t msg = SS_SUCCESS, status = ERR_NONE;
    HeldJob held(frame, *pNi);
    auto failed = [&held](int64_t m, int64_t st) -> ImageResult {
        held.Fail();
        return {m, st};
    };
    if (held.Begun()) {
        msg = jpgKZAssignedImageId(&out.InternalUse, &status);
        if (msg != SS_SUCCESS) return failed(msg, status);
    }
    if (!held.Find(out.InternalUse)) {
        // The job is gone (ended by a failure, reclaimed, emptied by the last
        // TerminateLib): the page's later calls never join another page.
        held.Settle();
        CROP_LOG(kLogExport, "Error!!The page's job is no longer held: Id=%d\n", out.InternalUse);
        return {SS_ILLEGALDATA, ERR_STREAMENDED};
    }
    CROP_LOG(kLogDetail, "KZJPGImageId, ptr=%p, Id=%d\n", static_cast<void*>(&out.InternalUse), out.InternalUse);
    const bool stripWiseEngine = c.contScan && pDes && in.ScanType != 0 && (out.AutoCrop || out.Rotate);
    if (stripWiseEngine && !held.KeepEngines()) return failed(SS_LOWMEMORY, ERR_LOWMEMORY);
    const int64_t compact = (out.OutMode & 0x2000) ? 1 : 0;
    int64_t* sourceCalls = jpgKZSourceCalls(out.InternalUse);
    if (pSrc) {
        const int64_t before = (*sourceCalls)++;
        if (before != 0 || !pDes) {
            const auto* src = static_cast<const uint8_t*>(pSrc);
            int64_t seq = bits == 8 ? kSeqPlain : kSeqRGB;
            if (!jpegIn) {
                src += RegionOffsetOf(in);
                if (bits != 8) seq = ChannelSeqColor(in.ScanMode);
            }
            msg = jpgKZSetInput(&out.InternalUse, side, jpegIn, 0, compact, jpegOut, quality, src, ulSrcJFIFSize, bits,
                                seq, in.Pixel, in.Line, int64_t(StrideOf(in)), in.XRes, in.YRes, &status);
            if (msg != SS_SUCCESS) return failed(msg, status);
            held.StripJoined();
        }
    }
    if (pDes) {
        msg = jpgKZFinishInput(&out.InternalUse, side, jpegOut, quality, &status);
        if (msg == SS_SUCCESS && *sourceCalls == 1 && pSrc) {
            msg = jpgKZJpegCrop(c.contScan, (compact && jpegOut && jpegIn) ? 1 : 0, static_cast<const uint8_t*>(pSrc),
                                ulSrcJFIFSize, c.request, pDes ? &made.block : nullptr, pulDesJFIFSize, pNi, pExtra,
                                &status);
            if (msg == SS_SUCCESS && plDesStripHeight) *plDesStripHeight = out.ImageHeight;
        } else if (msg == SS_SUCCESS) {
            msg = jpgKZJpegCropStrip(c.contScan, c.request, pDes ? &made.block : nullptr, pulDesJFIFSize,
                                     plDesStripHeight, pNi, pExtra, &status);
        }
        if (msg == SS_SUCCESS) {
            const uint64_t bytes = CropOutputBytes(*pNi, askedMode, pulDesJFIFSize ? *pulDesJFIFSize : 0,
                                                   plDesStripHeight ? *plDesStripHeight : out.ImageHeight);
            if (!HandOver(frame, output, given, made, bytes)) {
                msg = frame.Result().msg, status = frame.Result().status;
                if (pulDesJFIFSize) *pulDesJFIFSize = 0;
                if (plDesStripHeight) *plDesStripHeight = 0;
            }
        }
        if (msg != SS_SUCCESS) return failed(msg, status);
        held.Settle();
        // Only -1036 keeps the job: more strips of the page follow.
        if (status != ERR_MORESTRIPS) {
            releaseJob(frame, pNi);
            return {msg, status};
        }
    }
    held.Settle();
    jpgKZKeepJob(out.InternalUse);
    return {msg, status};
}

// In pass-through mode the page is neither cropped, deskewed nor cleaned: the record's
// three switches are held at 0 for the call and given back afterwards.
class HeldCropSwitches {
public:
    explicit HeldCropSwitches(NIDATA* pNi)
        : out_(pNi && jpgKZCropMode().passThrough ? &pNi->OutImage : nullptr)
    {
        if (!out_) return;
        autoCrop_ = out_->AutoCrop, rotate_ = out_->Rotate, edgeCleanup_ = out_->EdgeCleanup;
        out_->AutoCrop = out_->Rotate = out_->EdgeCleanup = 0;
    }
    ~HeldCropSwitches()
    {
        if (out_) out_->AutoCrop = autoCrop_, out_->Rotate = rotate_, out_->EdgeCleanup = edgeCleanup_;
    }
    HeldCropSwitches(const HeldCropSwitches&) = delete;
    HeldCropSwitches& operator=(const HeldCropSwitches&) = delete;

private:
    NIOutImage* out_;
    uint8_t autoCrop_ = 0, rotate_ = 0, edgeCleanup_ = 0;
};

// The lines handed below the page as the caller's record gives them, before the crop
// rewrites it: a JFIF stream's bytes (ScanMode's JPEG bit), or raw lines of the page's
// stride; this kind holds whatever the page's strips were.
RequestStrip RequestOf(const uint8_t* data, uint64_t jfifSize, int64_t lines, const NIDATA* pNi)
{
    if (!data || !pNi) return {nullptr, 0, lines, false};
    if (pNi->InImage.ScanMode & kModeJpegFlag) return {data, jfifSize, lines, true};
    return {data, SizeProduct(StrideOf(pNi->InImage), uint64_t(std::max<int64_t>(0, lines))), lines, false};
}

int64_t runExport(ExportFrame& frame, const CropCall& c, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                  uint64_t* pulDesJFIFSize, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
{
    // The jobs, the lines the sides' next pages skip and the engines are shared with the
    // crop calls of other threads: held for the whole call, its end included.
    const CropEngineCall call;
    // The lines below the page a continuous crop reads are no block for the output either.
    OutputStep output(frame, contract::JpegCrop, pSrc, pDes, {c.request.data, c.request.size});
    frame.Run([&] {
        const HeldCropSwitches held(pNi);
        return runCrop(frame, c, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight, output);
    });
    return frame.Finish();
}

}  // namespace

extern "C" int64_t JpegCropEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                              int64_t* pStatus, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
try {
    const NamedPointer pointers[] = {{"pSrc", pSrc},
                                     {"pDes", pDes},
                                     {"pNi", pNi},
                                     {"pulDesJFIFSize", pulDesJFIFSize},
                                     {"plDesStripHeight", plDesStripHeight}};
    ExportFrame frame("JpegCropEx", "KZJPGCROP", pSrc, pDes, pNi, pStatus,
                      {Entry::kPointerList, Exit::kMsgStatus, nullptr, nullptr, pointers, 5});
    const CropCall call{0, {nullptr, 0, 0, false}};
    return runExport(frame, call, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight);
} catch (...) {
    return ExportThrew("JpegCropEx", pStatus);
}

extern "C" int64_t JpegCropContEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                                  int64_t* pStatus, uint64_t ulSrcJFIFSize, const void* pSrcRequest,
                                  uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines, int64_t* plDesStripHeight)
try {
    const NamedPointer pointers[] = {{"pSrc", pSrc},
                                     {"pSrcRequest", pSrcRequest},
                                     {"pDes", pDes},
                                     {"pNi", pNi},
                                     {"pulDesJFIFSize", pulDesJFIFSize},
                                     {"plDesStripHeight", plDesStripHeight}};
    ExportFrame frame("JpegCropContEx", "KZJPGCROP", pSrc, pDes, pNi, pStatus,
                      {Entry::kPointerList, Exit::kMsgStatus, nullptr, nullptr, pointers, 6});
    const CropCall call{1, RequestOf(static_cast<const uint8_t*>(pSrcRequest), ulSrcRequestJFIFSize,
                                     lSrcRequestLines, pNi)};
    return runExport(frame, call, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight);
} catch (...) {
    return ExportThrew("JpegCropContEx", pStatus);
}

extern "C" int64_t JpegCrop(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                            uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
{
    return JpegCropEx(pSrc, pDes, pNi, nullptr, pulDesJFIFSize, pStatus, ulSrcJFIFSize, plDesStripHeight);
}

extern "C" int64_t JpegCropCont(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                                uint64_t ulSrcJFIFSize, const void* pSrcRequest, uint64_t ulSrcRequestJFIFSize,
                                int64_t lSrcRequestLines, int64_t* plDesStripHeight)
{
    return JpegCropContEx(pSrc, pDes, pNi, nullptr, pulDesJFIFSize, pStatus, ulSrcJFIFSize, pSrcRequest,
                          ulSrcRequestJFIFSize, lSrcRequestLines, plDesStripHeight);
}
