// The crop and deskew calls of veltro/deskew_crop_exports.h for the JPEG crop tests:
// instead of the engine, each call answers as the test's script says; a crop copies the
// page's top-left corner of the scripted size.
#include "tests/imagelib/jpegcrop/crop_engine_standin.h"

#include "imagelib/services/allocator.h"
#include "veltro/deskew_crop_exports.h"

#include <cstring>

namespace cropstandin {

namespace {
// Read by each engine call below, so a script set by one test stays in force until reset() or the
// test changes it.
Script currentScript;
Seen seenCalls;
}  // namespace

Script& script() { return currentScript; }
Seen& seen() { return seenCalls; }

void reset()
{
    // A default Script answers 0 everywhere and sets no crop size, so a crop then returns the page
    // uncut and the skew angle is 1.5 again.
    currentScript = Script{};
    seenCalls = Seen{};
}

}  // namespace cropstandin

namespace {

using cropstandin::currentScript;

int64_t answer(int64_t msg, int64_t status, int64_t* pStatus)
{
    if (pStatus) *pStatus = status;
    return msg;
}

// The scripted crop: the page's top-left corner into a new buffer, or the size alone.
int64_t crop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
{
    // The page's line count is noted before the scripted failure returns, so a test can read it
    // after a refused call too. On that path *pDes and OutImage stay as the caller left them, and
    // a scripted status counts only beside a nonzero msg.
    const cropstandin::Script& s = cropstandin::script();
    cropstandin::seen().pageLines = pNi->InImage.Line;
    if (s.msg != 0) return answer(s.msg, s.status, pStatus);
    const NIInImage& in = pNi->InImage;
    // The scripted size must lie within the page, because the copy reads w pixels from each of h
    // source rows.
    const int32_t w = s.cropWidth ? s.cropWidth : int32_t(in.Pixel);
    const int32_t h = s.cropHeight ? s.cropHeight : int32_t(in.Line);
    if (pDes && pSrc) {
        // Output rows are packed without padding: 100 pixels of 24 bits take 300 bytes, whatever
        // BytesPerLine the source rows step by.
        const size_t bpp = in.BitsPerPixel / 8, stride = size_t(w) * bpp;
        // The buffer comes from the library's allocator and passes to the caller. The extra byte
        // keeps the request above zero for a page without lines.
        auto* out = static_cast<uint8_t*>(AllocateMemory(nullptr, stride * size_t(h) + 1, 0));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(out + y * stride, static_cast<const uint8_t*>(pSrc) + y * size_t(in.BytesPerLine), stride);
        *pDes = out;
    }
    // The size is reported even when no output buffer was asked for, which is how a caller can
    // learn it first.
    pNi->OutImage.ImageWidth = uint32_t(w);
    pNi->OutImage.ImageHeight = uint32_t(h);
    if (pExtra) static_cast<DocInfo*>(pExtra)->SkewedAngle = s.angle;
    return answer(0, 0, pStatus);
}

}  // namespace

extern "C" int64_t DeskewCrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
{
    ++cropstandin::seen().deskewCrop;
    return crop(pSrc, pDes, pNi, pExtra, pStatus);
}

// Neither an image nor an output size is written here; the request lines and the angle are
// reported even when the scripted answer is a failure.
extern "C" int64_t DeskewCropCont(const void*, void**, NIDATA* pNi, void* pDocInfo, int64_t* pStatus,
                                  int64_t* plSrcRequestLines)
{
    ++cropstandin::seen().deskewCropCont;
    cropstandin::seen().pageLines = pNi->InImage.Line;
    if (plSrcRequestLines) *plSrcRequestLines = currentScript.wantLines;
    if (pDocInfo) static_cast<DocInfo*>(pDocInfo)->SkewedAngle = currentScript.angle;
    return answer(currentScript.contMsg, currentScript.contStatus, pStatus);
}

// The offered lines are recorded and do not alter the crop. With no extra record passed on, no
// skew angle is reported from here.
extern "C" int64_t GetDeskewCropContImage(const void* pSrc, void** pDes, NIDATA* pNi, const void*, int64_t* pStatus,
                                          int64_t lSrcRequestLines)
{
    ++cropstandin::seen().getImage;
    cropstandin::seen().offeredLines = lSrcRequestLines;
    return crop(pSrc, pDes, pNi, nullptr, pStatus);
}

// Reports the page's own size as the output size, also on a scripted failure, and never touches
// the image pointers.
extern "C" int64_t EdgeCleanup(const void*, void**, NIDATA* pNi, void*, int64_t* pStatus)
{
    ++cropstandin::seen().edgeCleanup;
    pNi->OutImage.ImageWidth = pNi->InImage.Pixel;
    pNi->OutImage.ImageHeight = pNi->InImage.Line;
    return answer(cropstandin::script().edgeMsg, cropstandin::script().edgeStatus, pStatus);
}
