// The book-scan driver: argument checks, the gray work image, the binding line, the edge
// and far-page flags, then the shadow and dewarping stages.
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/book_scan.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_pixels.h"

namespace {

// Validates a call, packs it into a BSCJob and passes that by reference down through Correct and
// RunStages, each step adding what the next one reads. The work image comes first, then the
// binding line found in it, then the edge and far-page flags, and last the stages. A work image
// that is too small, or one without a line, skips the stages and yields a plain copy or
// conversion. Correct owns the work buffers and RunStages owns the intermediate image; each
// releases its own before returning.
constexpr int32_t kWorkDpi = 100;
constexpr int32_t kLeastWorkSize = 128;  // below this the detector finds no line

// The text argument is pasted between two literals, so it has to be a string literal itself;
// __LINE__ gives the place of use.
#define BSC_LOG(level, text, ...) MDBG(level, "", "", "[%s:%d] " text "\n", kBSCModule, __LINE__, ##__VA_ARGS__)

bool ModeAccepted(int32_t mode)
{
    return mode == kKitGray || mode == kKitRGB || mode == kKitRGBX || mode == kKitXRGB;
}

// Sobel magnitude against a threshold that grows with the pixel's brightness.
void MarkEdges(const uint8_t* img, int32_t w, int32_t h, uint8_t* flags)
{
    // The outermost rows and columns have no full 3 x 3 neighbourhood and are skipped, so they
    // keep the zero from allocation.
    for (int32_t y = 1; y + 1 < h; ++y) {
        const uint8_t *up = img + int64_t(y - 1) * w, *mid = up + w, *down = mid + w;
        uint8_t* f = flags + int64_t(y) * w;
        for (int32_t x = 1; x + 1 < w; ++x) {
            const int gx = (up[x + 1] + down[x + 1] + 2 * mid[x + 1]) - (up[x - 1] + down[x - 1] + 2 * mid[x - 1]);
            const int gy = (down[x - 1] + down[x + 1] + 2 * down[x]) - (up[x - 1] + up[x + 1] + 2 * up[x]);
            // For a pixel of 200 this gives (14000 >> 8) + 10 = 64, so the squared gradient must
            // exceed 2 * 64 * 64 = 8192. Comparing squares avoids a root.
            const int t = ((mid[x] * 70) >> 8) + 10;
            // A plain assignment drops any other bit in the byte, so this pass has to run before
            // MarkFarPage, which ORs its bit in.
            if (gx * gx + gy * gy > 2 * t * t) f[x] = kBSCEdge;
        }
    }
}

// Beyond the line (greater row, or column for a steep line) lies the far page.
void MarkFarPage(const BSCLine& l, int32_t w, int32_t h, uint8_t* flags)
{
    // A crossing right of or below the image clamps to n - 1, and the + 1 then leaves the loop
    // empty. One before the image clamps to 0, so index 0 itself stays unmarked.
    auto clamp = [](int64_t v, int32_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
    // The coefficient used as divisor must be nonzero: a for a steep line, b for a flat one. With
    // a = 1, b = 0, c = -50 and w = 100, columns 51 to 99 are marked in every row.
    if (l.steep) {
        for (int32_t y = 0; y < h; ++y)
            for (int64_t x = clamp((-int64_t(l.b) * y - l.c) / l.a, w) + 1; x < w; ++x)
                flags[int64_t(y) * w + x] |= kBSCFarPage;
    } else {
        for (int32_t x = 0; x < w; ++x)
            for (int64_t y = clamp((-int64_t(l.a) * x - l.c) / l.b, h) + 1; y < h; ++y)
                flags[y * w + x] |= kBSCFarPage;
    }
}

// The gray work image: resized to 100 dpi for finer inputs, else the source itself when
// it is gray, or its gray conversion. NULL when memory runs out.
uint8_t* MakeWorkImage(BSCJob& job, int32_t xResolution)
{
    uint8_t* work = nullptr;
    if (job.reduced) {
        if (ikResizeBilinear(job.source, job.width, job.height, job.srcMode, job.workWidth, job.workHeight,
                             kKitGray, &work))
            return nullptr;
        // Factor from work to input coordinates in 1/1024: at 300 dpi it is 3072, three input
        // pixels per work pixel.
        job.scale = int32_t(int64_t(xResolution) * 1024 / kWorkDpi);
        return work;
    }
    job.scale = 1024;
    // No copy is made here, so the result may be the caller's own buffer, and Correct compares the
    // pointers before freeing.
    if (job.srcMode == kKitGray) return const_cast<uint8_t*>(job.source);
    uint8_t* src = const_cast<uint8_t*>(job.source);
    const int rc = job.srcMode == kKitRGBX   ? ikRGBXToGray(src, job.width, job.height, &work)
                   : job.srcMode == kKitXRGB ? ikXRGBToGray(src, job.width, job.height, &work)
                                             : ikRGBToGray(src, job.width, job.height, &work);
    return rc ? nullptr : work;
}

// No binding line: the page goes back unchanged in the destination mode.
int HandBackUnchanged(const BSCJob& job)
{
    BSC_LOG(kLogExport, "Error! Can not detect the binding line.");
    *job.outWidth = uint32_t(job.width);
    *job.outHeight = uint32_t(job.height);
    return bscCopyOrConvert(job.source, job.width, job.height, job.srcMode, job.desMode, job.destination);
}

int RunStages(BSCJob& job, uint32_t processing)
{
    const bool dewarp = processing & kBSCDewarp;
    uint8_t* intermediate = nullptr;
    // Describes whichever image the next step reads: the source at first, then the intermediate
    // once the shadow stage has produced one.
    int32_t mode = job.srcMode;
    int rc = 0;
    if (processing & kBSCShadow) {
        rc = bscShadowStage(job, dewarp, &intermediate, &mode);
    } else {
        BSC_LOG(kLogDetail, "Checked! Shadow removal done.");
    }
    if (!rc && dewarp) {
        const uint8_t* image = intermediate ? intermediate : job.source;
        rc = bscDewarpStage(job, image, mode);
        // This code is a fallback, not a failure: rc is replaced by the result of the copy, which
        // takes mode rather than srcMode because image may be the intermediate.
        if (rc == kBSCNoGeometry) {  // the flat page stands as the result
            *job.outWidth = uint32_t(job.width);
            *job.outHeight = uint32_t(job.height);
            rc = bscCopyOrConvert(image, job.width, job.height, mode, job.desMode, job.destination);
        }
        if (!rc) BSC_LOG(kLogDetail, "Checked! Dewarping done.");
    } else if (!rc) {
        *job.outWidth = uint32_t(job.width);
        *job.outHeight = uint32_t(job.height);
        BSC_LOG(kLogDetail, "Checked! Dewarping done.");
    }
    // Released only now because image can point to it during both the dewarping and the fallback
    // copy.
    FreeMemory(intermediate);
    return rc;
}

int Correct(BSCJob& job, int32_t xResolution, uint32_t processing)
{
    // Measured on the work size, not the input: a scan 300 pixels wide at 300 dpi shrinks to 100
    // and goes back unchanged.
    if (job.workWidth < kLeastWorkSize || job.workHeight < kLeastWorkSize) return HandBackUnchanged(job);
    uint8_t* work = MakeWorkImage(job, xResolution);
    if (!work) {
        bscLogNoMemory(__LINE__);
        return kKitLowMemory;
    }
    job.work = work;
    int rc;
    if (bscDetectBindingLine(work, job.workWidth, job.workHeight, &job.line)) {
        rc = HandBackUnchanged(job);
    } else {
        const uint64_t n = uint64_t(job.workWidth) * uint64_t(job.workHeight);
        // Zero-filled because MarkEdges writes only the pixels it hits and MarkFarPage ORs into
        // the rest. The scratch mask below is not cleared, so a stage must write it before reading
        // it.
        job.flags = static_cast<uint8_t*>(bscAllocate(n, 1, true));
        job.second = static_cast<uint8_t*>(bscAllocate(n, 1));
        if (!job.flags || !job.second) {
            bscLogNoMemory(__LINE__);
            rc = kKitLowMemory;
        } else {
            MarkEdges(work, job.workWidth, job.workHeight, job.flags);
            MarkFarPage(job.line, job.workWidth, job.workHeight, job.flags);
            BSC_LOG(kLogDetail, "Checked! Preprocess done.");
            rc = RunStages(job, processing);
        }
        // Reached on the allocation failure path too, where one of the two may have succeeded and
        // still needs releasing.
        FreeMemory(job.flags);
        FreeMemory(job.second);
    }
    if (work != job.source) FreeMemory(work);
    return rc;
}

}  // namespace

// Tests run in order and the first failure decides the message. Bad pointers or sizes return
// kKitBadMode with no message of their own, and the end line is logged on every path.
int32_t bscBookScanCorrection(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode,
                              int32_t desMode, int32_t xResolution, uint32_t processing,
                              uint8_t** destination, uint32_t* outWidth, uint32_t* outHeight)
{
    BSC_LOG(kLogExport, "Book Scan Correction start.");
    int rc = 0;
    if (!ModeAccepted(srcMode)) {
        BSC_LOG(kLogExport, "Warning! Not support source image color mode: %d.", srcMode);
        rc = kKitBadMode;
    } else if (!ModeAccepted(desMode)) {
        BSC_LOG(kLogExport, "Warning! Not support destination image color mode: %d.", desMode);
        rc = kKitBadMode;
    } else if (!(processing & (kBSCShadow | kBSCDewarp))) {
        BSC_LOG(kLogExport, "Warning! Without assigning any Book Scan Correction processing mode.");
        rc = kKitBadMode;
    } else if (!source || !destination || !outWidth || !outHeight || width <= 0 || height <= 0) {
        rc = kKitBadMode;
    } else {
        BSCJob job{};
        job.source = source;
        job.width = width, job.height = height, job.srcMode = srcMode, job.desMode = desMode;
        // Resolutions of 100 or less, zero and negative values included, keep the full size, so
        // xResolution divides only when it is above 100.
        job.reduced = xResolution > kWorkDpi;
        // Widened to 64 bits so the product cannot overflow, then rounded down: 2480 pixels at 300
        // dpi become 826.
        job.workWidth = job.reduced ? int32_t(int64_t(width) * kWorkDpi / xResolution) : width;
        job.workHeight = job.reduced ? int32_t(int64_t(height) * kWorkDpi / xResolution) : height;
        job.destination = destination, job.outWidth = outWidth, job.outHeight = outHeight;
        rc = Correct(job, xResolution, processing);
    }
    BSC_LOG(kLogExport, "Book Scan Correction end.");
    return rc;
}
