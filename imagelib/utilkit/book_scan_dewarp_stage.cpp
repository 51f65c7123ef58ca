// The dewarping stage of book-scan correction: contours of the edge pixels, the page
// angles, the page grids at the input's scale, and the resampled two-page result.
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/book_scan_dewarp.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/contour_tracing.h"

namespace {

// Pages narrower or lower than 32 pixels leave cells one pixel wide or tall.
constexpr int32_t kLeastBox = 32;

int BuildGrids(BSCJob& job, BSCMesh meshes[2], int32_t boxWidth[2], int32_t boxHeight[2])
{
    const int32_t w = job.workWidth, h = job.workHeight;
    const uint64_t n = uint64_t(w) * uint64_t(h);
    for (uint64_t i = 0; i < n; ++i) job.second[i] = job.flags[i] & kBSCEdge;
    SCContourSet set{};
    scInitContourSet(&set, int64_t(n), 1024, 1024);
    int rc = int(scFindContours(job.second, w, h, 1, &set));
    if (!rc) {
        int32_t angles[2];
        if (bscPageAngle(w, h, &job.line, &set, angles)) {
            MDBG(kLogStep, "", "", "[%s:%d] Warnning! Can not get page angle.\n", kBSCModule, __LINE__);
            angles[0] = angles[1] = 0;
        }
        rc = bscBuildMeshes(w, h, job.flags, &set, &job.line, angles, meshes, boxWidth, boxHeight);
    }
    scFreeContourSet(&set);
    return rc;
}

}  // namespace

int bscDewarpStage(BSCJob& job, const uint8_t* image, int32_t mode)
{
    BSCMesh meshes[2];
    int32_t boxWidth[2], boxHeight[2];
    if (const int rc = BuildGrids(job, meshes, boxWidth, boxHeight)) return rc;
    if (job.reduced) {
        auto scale = [&](int32_t& v) { v = int32_t((int64_t(v) * job.scale) >> 10); };
        for (int page = 0; page < 2; ++page) {
            scale(boxWidth[page]), scale(boxHeight[page]);
            for (SCPoint& p : meshes[page].node) scale(p.x), scale(p.y);
        }
    }
    for (int page = 0; page < 2; ++page)
        if (boxWidth[page] < kLeastBox || boxHeight[page] < kLeastBox) return kBSCNoGeometry;
    return bscDewarp(image, job.width, job.height, mode, job.line.steep, meshes, boxWidth, boxHeight, job.desMode,
                     job.destination, job.outWidth, job.outHeight);
}
