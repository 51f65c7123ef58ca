// The rear's border from the front's.
#include "imagelib/cropdeskew/front_mirror.h"

#include <cstdlib>

// Builds the rear's four border points by mirroring the front's across the width and adding one
// common shift. The shift is the distance between two top-left corners, the rear's own and the
// mirrored front's, so the rear's top and left points must be read before they are overwritten.
int32_t cdcMirrorFrontBorder(CroppingInfo& rear, const CroppingInfo& front, const FrontMirror& m, bool measure)
{
    const int32_t w = m.width;
    int32_t p = 0, u = 0;
    if (measure) {
        // Each corner is where the top line through T meets the left line through L; at angle 0 it
        // is simply L_X and T_Y.
        const double s = m.sine, c = m.cosine;
        // The top-left corner in the turned frame: the rear's own and the front's mirrored one.
        const int32_t r1 = int32_t(rear.nBorderPos_L_Y * s * s + rear.nBorderPos_T_Y * c * c +
                                   (rear.nBorderPos_L_X - rear.nBorderPos_T_X) * s * c);
        const int32_t r2 = int32_t(front.nBorderPos_R_Y * s * s + front.nBorderPos_T_Y * c * c +
                                   (w - front.nBorderPos_R_X - (w - front.nBorderPos_T_X)) * s * c);
        const int32_t q1 = int32_t(rear.nBorderPos_L_X * c * c + rear.nBorderPos_T_X * s * s +
                                   (rear.nBorderPos_L_Y - rear.nBorderPos_T_Y) * s * c);
        const int32_t q2 = int32_t((w - front.nBorderPos_R_X) * c * c + (w - front.nBorderPos_T_X) * s * s +
                                   (front.nBorderPos_R_Y - front.nBorderPos_T_Y) * s * c);
        u = r1 - r2, p = q1 - q2;
        // Each axis is judged alone: at scale 1 and 200 per inch, a shift of 80 stays and 81
        // becomes 0.
        if (std::abs(p) > int32_t(0.4 * m.scaleX * m.res + 0.5)) p = 0;
        if (std::abs(u) > int32_t(0.4 * m.scaleY * m.res + 0.5)) u = 0;
    }
    rear.nBorderPos_T_X = w - front.nBorderPos_T_X + p, rear.nBorderPos_T_Y = front.nBorderPos_T_Y + u;
    // Mirroring swaps the sides, so left comes from the front's right: width 1000, R_X 900 and p 5
    // give 105.
    rear.nBorderPos_L_X = w - front.nBorderPos_R_X + p, rear.nBorderPos_L_Y = front.nBorderPos_R_Y + u;
    rear.nBorderPos_R_X = w - front.nBorderPos_L_X + p, rear.nBorderPos_R_Y = front.nBorderPos_L_Y + u;
    rear.nBorderPos_B_X = w - front.nBorderPos_B_X + p, rear.nBorderPos_B_Y = front.nBorderPos_B_Y + u;
    return u;
}
