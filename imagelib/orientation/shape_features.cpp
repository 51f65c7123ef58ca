/*
 * Reduces a contour to numbers that can be compared: the distances from its centroid become a
 * 128-sample signal, which is kept as bytes and then transformed for 16 spectrum magnitudes.
 * AOInitShapeScratch must run before the first AOMeasureShape. After that the same scratch serves
 * contour after contour, each step reading the buffer that the previous step filled.
 */
#include "imagelib/orientation/shape_features.h"

#include <cstring>
#include <initializer_list>

#include "imagelib/toolkit/centroids.h"
#include "imagelib/toolkit/fourier.h"
#include "imagelib/toolkit/signal_resampling.h"

namespace {

const double kUnit = 1.0, kLow = 0.0, kHigh = 128.0;
constexpr int32_t kSamples = 128;

}  // namespace

void AOInitShapeScratch(AOShapeScratch& s, ZROwnerTag tag)
{
    zrInitSignal(&s.radius, nullptr, 0, 0, &kUnit, &kLow, &kHigh, 5, tag, ZR_STORAGE_TRACKED);
    zrInitSignal(&s.resampled, nullptr, 0, kSamples, &kUnit, &kLow, &kHigh, 5, tag, ZR_STORAGE_TRACKED);
    for (ZRBuf* b : {&s.coefficients, &s.cosines, &s.sines, &s.work, &s.magnitudes})
        zrInitBuf(b, nullptr, 0, 0, tag, ZR_STORAGE_TRACKED);
    s.centre = ZRCentroid{};
    s.centre.iScale = 128;
}

ZRResult AOMeasureShape(AOShapeScratch& s, const ZRPoint* points, int32_t n, AOShapeTemplate& query)
{
    std::memset(&query, 0, sizeof query);
    // The scratch may still hold the previous contour's centre, so its valid mark is cleared
    // before the new one is computed.
    s.centre.iValid = 0;
    s.centre.iScale = 128;
    if (ZRResult r = zrCentroid(points, n, &s.centre)) return r;
    if (ZRResult r = zrCentroidDistances(0, points, n, &s.centre, &s.radius)) return r;
    s.resampled.iNormMode = 5;
    s.resampled.iDataNumber = kSamples;
    if (ZRResult r = zrResampleSignal(0, &s.resampled, &s.radius, 4)) return r;
    // The fraction is dropped, and the largest sample of 128 fits a byte.
    for (int j = 0; j < kSamples; ++j) query.aucRadius[j] = uint8_t(int32_t(s.resampled.dpBuf[j]));
    if (ZRResult r = zrFFT(0, &s.resampled, &s.coefficients, 7, 1, 1, &s.cosines, &s.sines, &s.work)) return r;
    if (ZRResult r = zrSpectrumMagnitudes(0, &s.coefficients, &s.magnitudes, 10000.0)) return r;
    const double* m = static_cast<const double*>(s.magnitudes.cpBuf);
    // Only the first 16 magnitudes are kept, truncated to integers.
    for (int j = 0; j < 16; ++j) query.aiFeature[j] = int32_t(m[j]);
    return ZR_SUCCESS;
}
