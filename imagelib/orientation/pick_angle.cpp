/*
 * Picks the winning degree by its own votes together with the sum of the seven bins around it,
 * wrapping at 360, and keeps a runner-up that may still overtake it.
 */
#include "imagelib/orientation/pick_angle.h"

int32_t AOPickAngle(const int32_t* h, int32_t* angle)
{
    int32_t bestAngle = -1, bestCount = 0, secondAngle = -1, secondCount = 0;
    int64_t bestSum = 0, secondSum = 0, total = 0;
    for (int i = 0; i < 360; ++i) total += h[i];
    for (int i = 0; i < 360; ++i) {
        const int32_t v = h[i];
        if (v == 0) continue;
        int64_t sum = 0;
        for (int k = -3; k <= 3; ++k) sum += h[(i + k + 360) % 360];
        // A new best needs both a sum no smaller and more votes; the old best is not passed down
        // to second place.
        if (sum >= bestSum && v > bestCount) {
            bestAngle = i, bestCount = v, bestSum = sum;
        } else if (sum >= bestSum && sum >= secondSum && v > secondCount) {
            secondAngle = i, secondCount = v, secondSum = sum;
        }
    }
    if (bestCount > 0.4 * double(total) && bestCount > 2 * secondCount && secondCount != 0) {
        *angle = bestAngle;
        return bestCount;
    }
    if (secondAngle >= 0) {
        const int d = secondAngle > bestAngle ? secondAngle - bestAngle : bestAngle - secondAngle;
        // The distance is circular: 358 and 2 are 4 degrees apart, too near to switch.
        if (d > 6 && 360 - d > 6 && secondCount >= 60 && secondSum > bestSum) {
            *angle = secondAngle;
            return secondCount == 60 ? 61 : secondCount;
        }
    }
    *angle = bestAngle;
    return bestCount;
}
