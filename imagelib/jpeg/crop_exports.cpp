// This file holds the JPEG crop exports: the export frame (entry and exit lines, the
// job id of the page, release of the job on failure and at the page's end) around the
// crop jobs.
#include "imagelib/jpeg/crop_exports.h"

#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/result_codes.h"
#include "imagelib/jpeg/crop_jobs.h"
#include "imagelib/jpeg/crop_mode.h"

namespace {

// fmt has to be a string literal, since it is joined to the prefix by adjacency; VELTRO_HERE fills
// the prefix's three placeholders. The ## lets a call without further arguments compile by
// dropping the comma.
#define EXPORT_LOG(level, fmt, ...) MDBG(level, "", "", "[%s:%d] %s " fmt, VELTRO_HERE, ##__VA_ARGS__)

// Calls with a source since the job of an id started, one table per export: tells the
// first call of a page apart from the later ones.
struct FirstDocCounts {
    // Indexed directly by job id, hence the extra element: id kKZMaxJobId is still valid, and slot
    // 0 takes the clearing when releaseJob runs on a record that has no job yet.
    int64_t count[kKZMaxJobId + 1];
};

FirstDocCounts cropFirstDoc;
FirstDocCounts cropContFirstDoc;

// What differs between the two export families, so that one runCrop serves both. firstDoc is a
// reference: counting through a const CropCall still changes the file-level table. The request
// fields stay null and 0 for the plain crop.
struct CropCall {
    const char* name;
    FirstDocCounts& firstDoc;
    int64_t contScan;
    const uint8_t* request;
    uint64_t requestSize;
    int64_t requestLines;
};

// Ends the page's job and makes the next call with a source under this id count as the first
// again. The id comes from the caller's record and may be out of range, so it is checked before
// indexing. The count is cleared before jpgKZReset, which receives the id's address, while id
// still names the right slot.
void releaseJob(FirstDocCounts& firstDoc, NIDATA* pNi)
{
    uint8_t& id = pNi->OutImage.InternalUse;
    MDBG(kLogExport, "", "", "[%s:%d] %s Function resets. KZJPGImageId=%d\n", "JpegCrop", __LINE__, "JpegCrop", id);
    if (id <= kKZMaxJobId) firstDoc.count[id] = 0;
    jpgKZReset(&id, 0);
}

// Runs one call of a page. A first call carrying both source and destination is cropped as a whole
// page straight from pSrc; otherwise sources are handed over with jpgKZSetInput and results
// fetched with jpgKZJpegCropStrip. The job id in OutImage.InternalUse ties the calls together, so
// the caller must keep it between them.
ImageResult runCrop(const CropCall& c, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                    uint64_t* pulDesJFIFSize, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
{
    const bool passThrough = jpgKZCropMode().passThrough;
    if (!pNi && passThrough) {
        EXPORT_LOG(kLogStep, "Reset both side.\n");
        return {SS_SUCCESS, ERR_NONE};
    }
    if (!pNi) {
        EXPORT_LOG(kLogStep, "Reset all.\n");
        for (int64_t& n : c.firstDoc.count) n = 0;
        jpgKZReset(nullptr, 1);
        return {SS_SUCCESS, ERR_NONE};
    }
    NIInImage& in = pNi->InImage;
    NIOutImage& out = pNi->OutImage;
    EXPORT_LOG(kLogDetail, "In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", in.ScanType, in.ScanMode);
    EXPORT_LOG(kLogDetail, "In: pNi->InImage.CurPages=%d\n", in.CurPages);
    if (!(passThrough && c.contScan)) EXPORT_LOG(kLogDetail, "In: pNi->OutImage.OutMode=%d\n", out.OutMode);
    const int64_t side = SideOf(in);
    // The scan type matters only with AutoCrop bit 0x80 set. In pass-through mode runCall has
    // already zeroed AutoCrop, so this refusal cannot occur there.
    if ((in.ScanType < 1 || in.ScanType > 3) && (out.AutoCrop & 0x80)) {
        EXPORT_LOG(kLogExport, "Error!! Out=%d, Status=%d\n", int32_t(SS_NOTSUPPORT), int32_t(ERR_ILLEGALDATA));
        releaseJob(c.firstDoc, pNi);
        return {SS_NOTSUPPORT, ERR_ILLEGALDATA};
    }
    const int64_t bits = in.BitsPerPixel;
    // The pixel depth selects which compression setting counts: at 24 bits with Color.Compression
    // 2 and JPEGQuality 80 the output is JPEG at quality 80, whatever Gray says. Other depths,
    // such as 1 bit, give raw output and quality 0.
    const bool jpegOut = (bits == 8 && out.Gray.Compression == 2) ||
                         ((bits == 24 || bits == 32) && out.Color.Compression == 2);
    const uint8_t quality = !jpegOut ? 0 : bits == 8 ? out.Gray.JPEGQuality : out.Color.JPEGQuality;
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    if (plDesStripHeight) *plDesStripHeight = 0;
    // Neither source nor destination is the caller's way to abandon a page: its job is released
    // and nothing is produced.
    if (!pSrc && !pDes) {
        releaseJob(c.firstDoc, pNi);
        return {SS_SUCCESS, ERR_NONE};
    }
    int64_t msg = SS_SUCCESS, status = ERR_NONE;
    // 0 or an id beyond the table means that the record has no job yet. The new id is written into
    // the record itself, where the following calls find it.
    if (out.InternalUse == 0 || out.InternalUse > kKZMaxJobId) {
        msg = jpgKZAssignedImageId(&out.InternalUse, &status);
        if (msg != SS_SUCCESS) {
            releaseJob(c.firstDoc, pNi);
            return {msg, status};
        }
    }
    EXPORT_LOG(kLogDetail, "KZJPGImageId, ptr=%p, Id=%d\n", static_cast<void*>(&out.InternalUse), out.InternalUse);
    const int64_t compact = (out.OutMode & 0x2000) ? 1 : 0;
    const bool jpegIn = in.ScanMode & kModeJpegFlag;
    if (pSrc) {
        // The value before counting: 0 marks the page's first source. With a destination as well,
        // that call skips jpgKZSetInput, because the whole-page crop below reads pSrc itself.
        // Without one, the source is a strip and must be stored now.
        const int64_t before = c.firstDoc.count[out.InternalUse]++;
        if (before != 0 || !pDes) {
            const auto* src = static_cast<const uint8_t*>(pSrc);
            int64_t seq = bits == 8 ? kSeqPlain : kSeqRGB;
            // JPEG data is passed from its first byte with a fixed channel order; only raw rows
            // have a region offset and a channel order taken from ScanMode.
            if (!jpegIn) {
                src += RegionOffsetOf(in);
                if (bits != 8) seq = ChannelSeqColor(in.ScanMode);
            }
            msg = jpgKZSetInput(&out.InternalUse, side, jpegIn, 0, compact, jpegOut, quality, src, ulSrcJFIFSize, bits,
                                seq, in.Pixel, in.Line, int64_t(StrideOf(in)), in.XRes, in.YRes, &status);
            if (msg != SS_SUCCESS) {
                releaseJob(c.firstDoc, pNi);
                return {msg, status};
            }
        }
    }
    if (pDes) {
        msg = jpgKZFinishInput(&out.InternalUse, side, jpegOut, quality, &status);
        const uint8_t id = out.InternalUse;
        // Count 1 with a source means that this very call brought the page's only source. Strips
        // sent as source, then source with destination, reach count 2 and take the other branch;
        // one strip followed by a call with pSrc NULL leaves count 1, which is why pSrc is tested
        // too.
        if (msg == SS_SUCCESS && id <= kKZMaxJobId && c.firstDoc.count[id] == 1 && pSrc) {
            msg = jpgKZJpegCrop(c.contScan, (compact && jpegOut && jpegIn) ? 1 : 0, static_cast<const uint8_t*>(pSrc),
                                ulSrcJFIFSize, c.request, c.requestSize, c.requestLines,
                                reinterpret_cast<uint8_t**>(pDes), pulDesJFIFSize, pNi, pExtra, &status);
            // The whole page comes out as a single strip, so its height is the strip height.
            if (msg == SS_SUCCESS && plDesStripHeight) *plDesStripHeight = out.ImageHeight;
        } else if (msg == SS_SUCCESS) {
            msg = jpgKZJpegCropStrip(c.contScan, c.request, c.requestSize, c.requestLines,
                                     reinterpret_cast<uint8_t**>(pDes), pulDesJFIFSize, plDesStripHeight, pNi, pExtra,
                                     &status);
        }
        // Only -1036 keeps the job: more strips of the page follow.
        if (msg != SS_SUCCESS || status != ERR_MORESTRIPS) releaseJob(c.firstDoc, pNi);
    }
    return {msg, status};
}

// In pass-through mode the page is neither cropped, deskewed nor cleaned: the record's
// three switches are held at 0 for the call and given back afterwards.
ImageResult runCall(const CropCall& c, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                    uint64_t* pulDesJFIFSize, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
{
    if (!pNi || !jpgKZCropMode().passThrough)
        return runCrop(c, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight);
    NIOutImage& out = pNi->OutImage;
    // Saved here around runCrop because it has many return points. The record is the caller's and
    // is used again for the next strip, so the switches must come back whatever the result.
    const uint8_t autoCrop = out.AutoCrop, rotate = out.Rotate, edgeCleanup = out.EdgeCleanup;
    out.AutoCrop = out.Rotate = out.EdgeCleanup = 0;
    const ImageResult r = runCrop(c, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight);
    out.AutoCrop = autoCrop, out.Rotate = rotate, out.EdgeCleanup = edgeCleanup;
    return r;
}

int64_t finishCall(const char* name, ImageResult r, int64_t* pStatus)
{
    if (pStatus) *pStatus = r.status;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", "JpegCrop", __LINE__, name, int32_t(r.msg),
         int32_t(r.status));
    return r.msg;
}

}  // namespace

// A strip-wise caller repeats the call with a destination while the status is -1036; any other
// outcome of such a call has released the job.
extern "C" int64_t JpegCropEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                              int64_t* pStatus, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight)
{
    EXPORT_LOG(kLogExport, "In: pSrc=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, plDesStripHeight=%p\n", pSrc,
               static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(pulDesJFIFSize),
               static_cast<void*>(plDesStripHeight));
    const CropCall call{"JpegCropEx", cropFirstDoc, 0, nullptr, 0, 0};
    return finishCall(call.name, runCall(call, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight),
                      pStatus);
}

extern "C" int64_t JpegCropContEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                                  int64_t* pStatus, uint64_t ulSrcJFIFSize, const void* pSrcRequest,
                                  uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines, int64_t* plDesStripHeight)
{
    EXPORT_LOG(kLogExport, "In: pSrc=%p, pSrcRequest=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, plDesStripHeight=%p\n",
               pSrc, pSrcRequest, static_cast<void*>(pDes), static_cast<void*>(pNi),
               static_cast<void*>(pulDesJFIFSize), static_cast<void*>(plDesStripHeight));
    const CropCall call{"JpegCropContEx", cropContFirstDoc, 1, static_cast<const uint8_t*>(pSrcRequest),
                        ulSrcRequestJFIFSize, lSrcRequestLines};
    return finishCall(call.name, runCall(call, pSrc, pDes, pNi, pExtra, pulDesJFIFSize, ulSrcJFIFSize, plDesStripHeight),
                      pStatus);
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
