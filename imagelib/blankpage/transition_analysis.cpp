// color and gray: the parameters by gamma and resolution band, the four strip scans, then
// the four quadrants. The two differ in their parameter tables, their light test and the
// strip rules of the gray analyser.
#include "imagelib/blankpage/transition_analysis.h"

#include <cmath>

#include "imagelib/blankpage/ground_detection.h"
#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/blankpage/transition_strips.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kIndent = "      ";
constexpr uint8_t kColourLight = 137;
// Spread of a ground that find_ground took from a light corner without measuring it:
// taken as wide, the value its own walk starts from.
constexpr uint8_t kUnmeasuredSpread = 58;

using QuadrantCount = int32_t (*)(const uint8_t*, uint64_t, uint64_t, int32_t, uint8_t, uint8_t, double, int32_t,
                                  int32_t, int32_t, int32_t, uint64_t, uint64_t, uint64_t, int32_t, uint64_t,
                                  uint64_t, uint64_t, uint64_t, int32_t);

// Limits for one page. `point`, `stripLight`, `darkLimit` and `line2` steer the strip scans,
// `point`, `quadrantLight` and `line` the quadrant walk. `intline2` is `line2` as a 16-bit
// fixed-point fraction, the unit that TransitionDensity returns.
struct Parameters {
    int32_t point, stripLight, quadrantLight, darkLimit, back;
    double line, line2;
    int32_t intline2;
};

struct Call {
    const uint8_t* page;
    uint64_t width, high;
    uint32_t resolution;
    int32_t no_check;
    double user;
    uint64_t h_ref, w_ref, area;
};

int64_t Clamp(int64_t v, int64_t lo, int64_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// 0 content, 1 blank candidate, 2 strips out of the page.
int32_t Analyse(const Call& c, const Parameters& p, uint64_t fgH, int32_t bytes, QuadrantCount quadrant)
{
    const OlderBlankState& st = OlderBlank();
    const TransitionPage pg{c.page, int64_t(c.width), int64_t(c.high), bytes};
    // Checked before any strip is placed: with h_ref above the page height, lastTop would be
    // negative and the clamps below would have no valid range.
    if (c.h_ref > c.high) {
        MDBG(3, "", kIndent, "<-[%s:%d] %s out(OutofMemory)\n", VELTRO_HERE);
        return 2;
    }
    // Distance between the two pixels compared for a transition: neighbours below 300, one pixel
    // further apart from 300 on.
    const int32_t jump = c.resolution < 300 ? 1 : 2;
    const int64_t h = int64_t(c.h_ref), lastTop = int64_t(c.high) - h;
    StripScan s{0, h, int64_t(c.w_ref), c.area, p.stripLight, p.darkLimit, p.point, jump, p.intline2,
                int64_t(st.jstr), int64_t(st.jend), bytes == 1};
    // With a background value of 0 the strips are placed from the document rows kept in the module
    // state, otherwise from fgH and the page top.
    const bool dark = st.background_value == 0;
    // The base strip ends no_check rows above the lower edge. With high and fgH 3500, h 100 and
    // no_check 20 it starts at row 3380; the clamp limit is 3400, so all its rows stay on the
    // page.
    s.top = Clamp((dark ? int64_t(st.iend) : int64_t(fgH)) - h - c.no_check, 0, lastTop);
    // Start columns outlive a scan: in colour, a top scan that has found no light pixel yet goes
    // on from the column its base scan left here.
    int64_t left = -1, right = -1;
    if (ScanStrip(pg, s, StripSide::BaseLeft, &left) || ScanStrip(pg, s, StripSide::BaseRight, &right)) return 0;
    s.top = Clamp(dark ? int64_t(st.istr) + h : h, 0, lastTop);
    if (bytes == 1) left = right = -1;  // the gray scans start afresh
    if (ScanStrip(pg, s, StripSide::TopLeft, &left) || ScanStrip(pg, s, StripSide::TopRight, &right)) return 0;

    // Number of vertical lines on the first halving level of a quadrant. A user value of 0.25
    // gives 0.75 / 0.25 = 3 lines; 0 gives half the page width.
    const int32_t user_define = c.user != 0 ? round_half_up((1 - c.user) / c.user) : int32_t(c.width / 2);
    MDBG(9, "", kIndent, "[%s:%d] user_define=%d\n", VeltroSourceName(__FILE__), __LINE__, user_define);
    for (int32_t mode = 1; mode <= 4; ++mode) {
        auto ask = [&](int32_t free) {
            return quadrant(c.page, c.width, c.high, st.groundLevel, uint8_t(p.quadrantLight), uint8_t(p.point),
                            p.line, mode, user_define, c.no_check, p.back, c.h_ref, c.w_ref, c.area, jump, st.istr,
                            st.iend, st.jstr, st.jend, free);
        };
        const int32_t r = ask(0);
        if (r == 2) return 2;
        if (r == 0) {
            // The release call returns 1 at once and its result is dropped, so the answer remains
            // content.
            ask(1);
            return 0;
        }
    }
    // Reached only when none of the four strips and none of the four quadrants reported content.
    return 1;
}

bool MiddleBand(uint32_t resolution)
{
    return resolution >= 351 && resolution <= 599;
}

// The ground, the parameters for it (intline2 0: taken from line2), the analysis, the log.
template <typename ParametersFor>
int32_t RunAnalyser(const Call& c, int32_t bytes, QuadrantCount quadrant, ParametersFor parametersFor)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    if (!c.page || c.width == 0 || c.high == 0) return 2;
    // Both values are starting values that find_ground gets by address: the full page height and
    // the wide spread.
    uint64_t fgH = c.high;
    uint8_t spread = kUnmeasuredSpread;
    const int32_t ground = find_ground(c.page, c.width, c.high, bytes == 3 ? 24 : 8, &fgH, &spread);
    // Must be stored before Analyse runs, which reads the ground level back from the module state
    // for the quadrants.
    OlderBlank().groundLevel = ground;
    Parameters p = parametersFor(ground, spread);
    // Truncates: a line2 of 0.05 becomes 3276 (from 3276.8). Tables that give intline2 themselves
    // skip this.
    if (p.intline2 == 0) p.intline2 = Fixed16(p.line2);
    const int32_t r = Analyse(c, p, fgH, bytes, quadrant);
    // The log has two outcomes only, so result 2 is written as false, like content.
    MDBG(3, "", kIndent, r == 1 ? "<-[%s:%d] %s out(true)\n" : "<-[%s:%d] %s out(false)\n", VELTRO_HERE);
    return r;
}

}  // namespace

int32_t color(const uint8_t* page, uint64_t width, uint64_t high, uint32_t resolution, uint16_t /*mode*/,
              int32_t no_check, double user, double gamma, double threshold, uint64_t h_ref, uint64_t w_ref,
              uint64_t area)
{
    const bool middle = MiddleBand(resolution);
    return RunAnalyser({page, width, high, resolution, no_check, user, h_ref, w_ref, area}, 3,
                       ColorCountTransitionNumber, [&](int32_t, uint8_t) {
                           if (gamma != 1.0)  // NaN included
                               return Parameters{65, kColourLight, kColourLight, 180, 165, middle ? 0.007 : 0.01,
                                                 middle ? 0.02 : 0.05, 0};
                           // Only with gamma 1.0 does the caller's threshold count. A threshold of
                           // 0.01 gives 0.007 and 0.02 in the middle band, 0.01 and 0.05
                           // elsewhere.
                           return Parameters{70, kColourLight, kColourLight, 140, 135,
                                             middle ? threshold * 7 / 10 : threshold,
                                             middle ? 2 * threshold : 5 * threshold, 0};
                       });
}

int32_t gray(const uint8_t* page, uint64_t width, uint64_t high, uint32_t resolution, uint16_t /*mode*/,
             int32_t no_check, double user, double gamma, double threshold, uint64_t h_ref, uint64_t w_ref,
             uint64_t area)
{
    const bool high600 = resolution >= 600, middle = MiddleBand(resolution);
    return RunAnalyser({page, width, high, resolution, no_check, user, h_ref, w_ref, area}, 1,
                       GrayCountTransitionNumber, [&](int32_t ground, uint8_t spread) {
                           if (gamma != 1.0) {
                               // On a light ground with little spread a smaller brightness drop
                               // already counts as a transition.
                               const int32_t point = ground > 205 && spread <= 30 ? 15 : 25;
                               // The last column is the one before it times 65536, truncated:
                               // 0.007 gives 458, 0.008 gives 524, 0.04 gives 2621.
                               return Parameters{point, 127, 127, 205, 165, high600 ? 0.004 : middle ? 0.005 : 0.01,
                                                 high600 ? 0.007 : middle ? 0.008 : 0.04,
                                                 high600 ? 458 : middle ? 524 : 2621};
                           }
                           // A ground of 165 or less lowers both light limits to 137 and the
                           // transition step to 25, since fewer of its pixels would pass 190.
                           const bool lightGround = ground > 165;
                           const int32_t limit = lightGround ? 190 : 137;
                           return Parameters{lightGround ? 57 : 25, limit, limit, 180, 135,
                                             high600 ? threshold * 4 / 10 : middle ? threshold * 5 / 10 : threshold,
                                             high600   ? threshold * 7 / 10
                                             : middle ? threshold * 8 / 10
                                                      : 4 * threshold,
                                             0};
                       });
}
