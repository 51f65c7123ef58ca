// Which pass of the two skew searches becomes the best, and the snap of FindArea2's
// output size to the input size.
#pragma once

#include <cstdint>

// FindArea, angles tried from -10 to +10 degrees: row-class shares of one angle.
struct CameraAngleShares {
    int32_t p1, p2, p3;  // percentage of rows in classes 1, 2 and 3
};
// A higher score (classes 2 and 3) wins; an equal non-zero score only with a strictly
// smaller gap between classes 1 and 2 and some rows in class 3. tempMax starts at 0.
bool CameraAngleWins(const CameraAngleShares& a, int32_t tempMax, const CameraAngleShares& best);

// FindArea2, passes in the order of CameraSkewSteps: a smaller limit wins, an equal one
// only at a strictly smaller |d|, so of +d and -d the first tried stays.
bool CameraBandPassWins(int32_t limit, double d, int32_t bestLimit, double bestD);

// FindArea2: an output within 9 pixels of the input size on both sides becomes the
// input size when the angle is below one degree.
void CameraSnapToInput(double bestD, int32_t iW, int32_t iH, int32_t* w, int32_t* h);
