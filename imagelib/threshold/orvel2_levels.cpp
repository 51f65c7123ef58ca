/*
 * Derives the black, threshold and gray levels of a page from the peaks and valleys of its
 * histogram. climbPass finds one peak and the valley behind it; the two Find functions call it
 * from a moving start and either accept the pair or merge it into the previous valley.
 * HistogramLevels works from the resulting lists, turns to darkSearch when the first valley is no
 * usable black level, and then applies corrections that build on each other, so their order
 * matters.
 */
#include "imagelib/threshold/orvel2_levels.h"

#include "imagelib/threshold/engine_state.h"

#include <algorithm>

namespace orvel2 {
namespace {

// Reads past the look-ahead bins count as empty.
uint32_t at(const LevelHistogram& H, int64_t i)
{
    return (i >= 0 && i < kLevelBins) ? H[i] : 0;
}

struct Pass {
    int32_t start, peak, valley;
};

// One climb from `s` with rise level J and valley reference g: the peak A and the
// valley B after it. Counts are compared as unsigned 32-bit numbers on purpose.
void climbPass(const LevelHistogram& H, uint32_t n, int32_t s, uint32_t J, int32_t g, int32_t& A, int32_t& B)
{
    const uint32_t n2 = 2 * n;
    const uint32_t depthUnit = n >> 1;
    // best is the highest peak so far, x the climbing position, y the descending position and c
    // the level where the descent began.
    int32_t best = s, k = s, x = s, y = 0, c = 0;
    A = s;
    enum { Climb, Peak, Descend, Accept } step = Climb;
    for (int guard = 0; guard < 4096; ++guard) {
        switch (step) {
        case Climb: {
            // If the valley holds fewer than 2n pixels this wraps to a huge number, so the next
            // bin below J is taken as the new valley: with n = 10 and a count of 5, F is
            // 4294967281.
            uint32_t F = at(H, g) - n2;
            for (; x <= 255; ++x) {
                const uint32_t h = H[x];
                if (h >= J) {
                    // A peak needs two lower bins after it, the first of them not empty. Level 255
                    // therefore never qualifies, and the scan runs on to 256.
                    if (at(H, x + 1) < h && at(H, x + 2) < h && at(H, x + 1) != 0)
                        break;
                } else if (h < F) {
                    g = x;
                    if (h > n2 && h - n2 > F)
                        F = h - n2;
                    // The rise level follows the valley: a count of 35 with n = 10 asks for 55.
                    J = h + n2;
                }
            }
            if (x > 255)
                x = 256;
            step = Peak;
            break;
        }
        case Peak:
            // Keeps the earlier peak unless the new one is strictly higher. A value of 256 means
            // the scan ran out, which passFrom reports as no peak.
            A = (x < 256 && at(H, x) <= at(H, best)) ? best : x;
            if (x == 256 && at(H, k) < at(H, k + 1)) {
                c = k + 2;
                y = k + 3;
                k += 2;
            } else {
                c = x;
                y = x + 1;
            }
            step = y > 255 ? Accept : Descend;
            break;
        case Descend: {
            // A dip must be deeper than this tolerance: a peak of 40 with n = 10 gives min(5, 10)
            // = 5, so a dip to 36 resumes the climb and one to 30 ends the descent.
            const uint32_t D = std::min(depthUnit, at(H, A) >> 2);
            bool climb = false;
            for (; y < 256; ++y) {
                const uint32_t h = H[y];
                const bool candidate = h == 0 || (at(H, y + 1) > h && at(H, y + 2) > h);
                if (candidate) {
                    climb = h + D > at(H, A);
                    break;
                }
                // Rising above the level where the descent began also means that the climb is not
                // over.
                if (h > at(H, c)) {
                    climb = true;
                    break;
                }
            }
            if (climb) {
                x = y;
                best = A;
                step = Climb;
            } else {
                step = Accept;
            }
            break;
        }
        case Accept: {
            const uint32_t D = std::min(depthUnit, at(H, A) >> 2);
            B = y;
            // A dip within two levels of the peak, followed by a bin almost as high as the peak,
            // is a mere notch, and the climb goes on behind it. c above 255 means there was
            // nothing left to descend, and B is then 257.
            if (c > 255 || y - A > 2 || at(H, y + 1) + D <= at(H, A))
                return;
            if (y == 255) {
                x = 256;
                step = Peak;
                break;
            }
            const uint32_t hy = H[y];
            // For a shallow valley the next rise level is the mean with the following bin, at most
            // twice the valley and at least n: with n = 10, counts of 8 and 30 give 16.
            J = hy > n ? hy >> 1 : std::max(n, std::min(2 * hy, (at(H, y + 1) + hy) >> 1));
            x = y + 1;
            best = A;
            step = Climb;
            break;
        }
        }
    }
    B = std::max(B, A);  // unreachable for 256 levels; keeps the lists ordered
}

// Pass i from level s; false when the search is over (no start left, or no peak).
bool passFrom(const LevelHistogram& H, uint32_t n, int32_t s, uint32_t J, int32_t g, LevelList& A, LevelList& B,
              int i)
{
    if (s > 255) {
        A[i] = B[i] = kNoLevel;
        return false;
    }
    climbPass(H, n, s, J, g, A[i], B[i]);
    return A[i] <= 254;
}

}  // namespace

int FindPaperPeaks(const LevelHistogram& H, uint32_t n, LevelList& A, LevelList& B)
{
    B[0] = 1;
    int32_t w = -2, g = 0;
    int cnt = 0;
    for (int i = 0, guard = 0; i < 8 && guard < 2048; ++guard) {
        // Resumes two levels past the last stop, or just past the valley g if that lies further
        // on.
        const int32_t s = (w + 2 < g) ? g + 1 : w + 2;
        if (!passFrom(H, n, s, std::max(at(H, B[i]), n), g, A, B, i))
            break;
        // Distance can stand in for height: after a valley at 60, a peak at 76 passes the first
        // test whatever its count, while one at 75 must rise n / 2 above the valley.
        const bool accepted =
            i == 0 || ((at(H, B[i - 1]) + (n >> 1) <= at(H, A[i]) || A[i] > B[i - 1] + 15) &&
                       (at(H, A[i - 1]) <= at(H, A[i]) || A[i] > B[i - 1] + 4));
        if (accepted) {
            ++cnt;
            // The copy supplies the rise level for the next pass, which reads B[i] before
            // climbPass overwrites it.
            B[i + 1] = B[i];
            w = g = B[i];
            ++i;
            continue;
        }
        // After a rejection slot i is reused: a deeper valley replaces the previous one, otherwise
        // the search resumes from the rejected peak.
        if (at(H, B[i]) < at(H, B[i - 1]) && B[i] < 256) {
            B[i - 1] = B[i];
            w = B[i];
        } else {
            w = A[i];
        }
        g = B[i - 1];
    }
    return cnt;
}

int FindChannelPeaks(const LevelHistogram& H, uint32_t n, LevelList& A, LevelList& B)
{
    B[0] = 0;
    int32_t g = 0, s = 0;
    uint32_t J = H[0];
    int cnt = 0;
    for (int i = 0, guard = 0; i < 9 && guard < 2048; ++guard) {
        if (!passFrom(H, n, s, J, g, A, B, i))
            break;
        // The only test here is height, n above the previous valley; distance does not count as it
        // does in FindPaperPeaks.
        if (i == 0 || at(H, A[i]) >= at(H, B[i - 1]) + n) {
            ++cnt;
            B[i + 1] = B[i];
            g = B[i];
            s = B[i] + 2;
            ++i;
        } else {
            // The search moves on past the rejected valley even when the earlier, deeper one is
            // kept.
            const int32_t merged = B[i];
            if (at(H, B[i]) < at(H, B[i - 1]))
                B[i - 1] = B[i];
            g = B[i - 1];
            s = (merged + 2 < g) ? g + 1 : merged + 2;
        }
        J = at(H, B[i]);
    }
    return cnt;
}

namespace {

// Step 5 of the levels: the first dip below the main peak, with a tolerance.
int32_t darkSearch(const LevelHistogram& H, uint32_t& N, int cnt, const LevelList& A, LevelList& B,
                   uint8_t& absBlack, int32_t& g)
{
    // The first round asks for a strict dip. A result of 15, the default when nothing is found
    // below a brighter peak, triggers one more round with tolerance.
    uint32_t t = 0;
    for (bool first = true;; first = false) {
        int32_t q = -1;
        for (int32_t p = std::min<int32_t>(A[0], 257); p >= 16; --p) {
            if (at(H, p) < at(H, p - 1) + t && at(H, p) < at(H, p - 2) + t) {
                B[8] = p;
                absBlack = static_cast<uint8_t>(p);
                q = p;
                // With a light main peak and the next one at most 29 levels away, black becomes
                // the level where the running count passes a twentieth of N. N is a reference and
                // stays reduced for the N >> 4 test below.
                if (A[0] >= 128 && A[1] - A[0] <= 29) {
                    N /= 20;
                    uint64_t run = 0;
                    for (int32_t v = 0; v < p; ++v) {
                        run += H[v];
                        if (run > N) {
                            absBlack = static_cast<uint8_t>(v);
                            q = v;
                            break;
                        }
                    }
                }
                if (cnt < 3 && absBlack >= 128) {
                    int32_t v = 0;
                    uint64_t run = 0;
                    for (; v <= 126; ++v) {
                        run += H[v];
                        if (run > (N >> 4))
                            break;
                    }
                    absBlack = static_cast<uint8_t>(v);
                    g = q = v;
                }
                break;
            }
        }
        if (q < 0)
            q = A[0] > 15 ? 15 : A[0];
        if (q != 15 || !first)
            return q;
        t = std::max<uint32_t>(1, N / 1000);
    }
}

}  // namespace

void HistogramLevels(const LevelHistogram& H, uint32_t N, LevelList& A, LevelList& B, uint8_t background,
                     PaperLevels& levels)
{
    const orvel::EngineState& st = orvel::engineState();
    const uint32_t n = N / 1000;
    int32_t g = std::min<int32_t>(levels.grayLevel, 128);
    // The search may stop early, and A[0] and A[1] are read regardless, so the slots need defined
    // values.
    std::fill(A, A + 9, 0);
    B[0] = 1;
    const int cnt = FindPaperPeaks(H, n, A, B);
    uint8_t absBlack = static_cast<uint8_t>(B[0]);
    B[8] = B[1];

    // u becomes the index of the highest peak, the earliest one on a tie.
    int u = 0;
    if (cnt >= 2 && A[1] <= 255)
        for (int j = 1; j < cnt && A[j] <= 255; ++j)
            if (H[A[j]] > at(H, A[u]))
                u = j;

    // A first valley of 256 wraps to a black level of 0; the test on B[1] still catches that case.
    if (absBlack >= 128 || (u == 1 && A[1] > 128) || (u == 0 && B[1] >= 256))
        darkSearch(H, N, cnt, A, B, absBlack, g);

    bool lightBackgroundStep = true;
    if (u == 0) {
        int b = 1;
        for (int j = 2; j < cnt; ++j)
            if (at(H, A[j]) > at(H, A[b]))
                b = j;
        // A missing second peak is stored as 256 and so takes the 128 branch too.
        if (A[b] > 128)
            B[9] = 128;
        else
            B[9] = A[1] == kNoLevel ? absBlack : (absBlack + A[1]) >> 1;
    } else {
        // Halfway between the main peak and the valley before it: 80 and 200 give 140.
        B[9] = (B[u - 1] + A[u]) >> 1;
        if (u == 1 && B[2] > 255) {
            B[8] = B[8] < g ? absBlack : g;
            lightBackgroundStep = false;
        }
    }
    if (lightBackgroundStep && background >= 128 && u == 0 && A[0] > 127) {
        // Black sits 30 below the light peak but never above 127: a peak at 150 gives 120.
        absBlack = static_cast<uint8_t>(A[0] < 158 ? A[0] - 30 : 127);
        B[8] = absBlack;
        if (B[0] < g + st.engineBkMargin)
            levels.grayLevel = absBlack;
    }
    if (absBlack < 127 && B[8] > 255)
        B[8] = 127;
    // On a light page a second black level too close to the background is lowered, though not
    // below absBlack: with engineDyThreshold at 20, background 190 and B[8] = 180 give 160.
    if (background >= 128 && B[8] > 127 && background < B[8] + st.engineDyThreshold)
        B[8] = std::max<int32_t>(absBlack, B[8] - st.engineDyThreshold);
    // A first peak far below the black level pulls it halfway down: 20 and 80 give 50.
    if (2 * A[0] < absBlack && absBlack - A[0] > 30)
        absBlack = static_cast<uint8_t>((absBlack + A[0]) >> 1);
    levels.absBlack = absBlack;
}

}  // namespace orvel2
