// Thresholds of the whole-document step.
#include "imagelib/cropdeskew/detection_thresholds.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_rounding.h"

// Builds one set of limits from resolution, document height, backing and mode. The carrier choice
// fixes the factors first, then Y follows, and later limits build on Y and bottom, so the order of
// assignments matters. Limits that hold Y times the resolution grow with its square.
DetectionThresholds cdcDetectionThresholds(const CropDeskewSide& s, const CDCInfo& in)
{
    // Kept as the single-precision values the thresholds were tuned with.
    const bool carrier = s.carrierSheet != 0;
    const double runLengthFactor = carrier ? 0.2 : 0.1600000023841858;
    const double angleFactor = carrier ? 1.449999988079071 : 1.2000000178813934;
    DetectionThresholds t{};
    t.factorA = carrier ? 0.8999999761581421 : 0.800000011920929;
    t.factorB = carrier ? 1.0 : 0.800000011920929;
    const int32_t res = in.SampleResolution;
    // Zero would divide by zero below; the early return leaves every limit except the two factors
    // at 0.
    if (res <= 0) return t;  // the caller refuses such a side
    t.Y = Rnd(0.08 * res);
    t.S = Rnd(0.04 * res);
    // Whole-inch division: at 100 dpi a height of 599 gives 5 and is short, 600 gives 6 and is
    // not.
    const bool shortDoc = (in.nDocPos_Bottom - in.nDocPos_Top) / res < 6;
    const bool shortSample = in.SampleHeight / res < 7;
    const bool dark = s.isBgValid && s.backgroundVal <= 96;
    // Without a carrier, short input halves the factor unless the backing is dark: at 100 dpi Y is
    // 8, so bottom is 256, or 128 when halved.
    const double a = (shortDoc || shortSample) ? (dark ? 0.800000011920929 : 0.4000000059604645) : t.factorB;
    const double k = (s.isPageMode && s.isBgStrip) ? 0.32 : 0.4;
    t.top = Rnd(res * (k * t.Y * a));
    t.bottom = Rnd(t.Y * 0.4 * a * res);
    t.row = Rnd(0.12 * t.bottom);
    t.drift = Rnd(Rnd(0.24 * res) * (dark ? 1.0 : 0.6) / t.Y * t.bottom);
    t.run = Rnd(res * runLengthFactor);
    t.touchColumns = std::max(2, Rnd(0.5 * t.Y));
    t.touchMinimum = int32_t(t.touchColumns * 0.9 * t.factorA * res);
    t.side = Rnd(Rnd((s.doDetectHorizontal ? 0.4 : 0.25) * t.Y * t.factorA * res) * (shortSample ? 0.4 : 1.0));
    t.bufferExtra = 2 * int32_t((0.3 + s.gap) * res);
    t.minVotes = int32_t(angleFactor * (shortDoc ? 0.6 : 0.9) * res);
    return t;
}
