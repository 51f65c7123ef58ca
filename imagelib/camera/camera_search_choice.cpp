/*
 * Holds the comparisons that decide whether a new pass of a skew search replaces the best so far,
 * and the rule that absorbs small size differences.
 */
#include "imagelib/camera/camera_search_choice.h"

#include <cmath>
#include <cstdlib>

bool CameraAngleWins(const CameraAngleShares& a, int32_t tempMax, const CameraAngleShares& best)
{
    const int32_t score = a.p2 + a.p3;
    if (score > tempMax) return true;
    return score > 0 && score == tempMax && std::abs(a.p1 - a.p2) < std::abs(best.p1 - best.p2) && a.p3 != 0;
}

bool CameraBandPassWins(int32_t limit, double d, int32_t bestLimit, double bestD)
{
    return limit < bestLimit || (limit == bestLimit && std::fabs(d) < std::fabs(bestD));
}

void CameraSnapToInput(double bestD, int32_t iW, int32_t iH, int32_t* w, int32_t* h)
{
    // The cast cuts toward zero, so 0.8 and -0.8 both pass and 1.0 does not. One side more than 9
    // off leaves both unchanged.
    if (int32_t(bestD) == 0 && std::abs(*w - iW) <= 9 && std::abs(*h - iH) <= 9) *w = iW, *h = iH;
}
