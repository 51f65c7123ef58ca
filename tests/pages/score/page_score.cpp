/*
 * Compares answers with the truth and gathers the results into one tab-separated row per tool.
 * Documents and holes are first reduced to centre points and paired by distance; errors are then
 * measured on the pairs alone, while the unpaired ones on either side become missed and false
 * counts. The table keeps raw errors and counters as they are added and works out means, extremes
 * and rates only when a row is printed. Pages and missing answers are counted apart from the
 * measures, so each measure is averaged over what was added to it.
 */
#include "tests/pages/score/page_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace pelvox::score {
namespace {

// The mean of the corners does not depend on their order, so documents pair up whichever corner an
// answer starts from.
Point Centre(const Quad& q)
{
    Point c;
    for (const Point& p : q) {
        c.x += p.x / 4;
        c.y += p.y / 4;
    }
    return c;
}

double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The format must take two doubles with a tab between them. An empty list still fills two columns,
// which keeps the row aligned. The minimum serves scores where low is bad.
std::string MeanMax(const std::vector<double>& v, const char* format, bool minInstead = false)
{
    if (v.empty()) return "-\t-";
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    const double edge = minInstead ? *std::min_element(v.begin(), v.end()) : *std::max_element(v.begin(), v.end());
    char buf[64];
    std::snprintf(buf, sizeof buf, format, mean, edge);
    return buf;
}

}  // namespace

// Corners are not paired off: two true corners may share the same answered one. An answer shifted
// by (3, 4) from a large square scores 5.
double CornerError(const Quad& truth, const Quad& answer)
{
    double worst = 0;
    for (const Point& t : truth) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point& a : answer) nearest = std::min(nearest, Distance(t, a));
        worst = std::max(worst, nearest);
    }
    return worst;
}

// Greedy in the order of `truth`: an earlier centre keeps its nearest answer even if a later one
// lies closer. With true centres at x = 0 and 10, one answer at 6 and tolerance 8, the first takes
// it and the second gets -1.
std::vector<int> PairNearest(const std::vector<Point>& truth, const std::vector<Point>& answers, double tolerance)
{
    std::vector<int> answerOf(truth.size(), -1);
    std::vector<bool> used(answers.size(), false);
    for (size_t t = 0; t < truth.size(); ++t) {
        double bestDistance = tolerance;
        for (size_t i = 0; i < answers.size(); ++i) {
            const double d = Distance(truth[t], answers[i]);
            // A distance equal to the tolerance still pairs, and of two equally near answers the
            // later one wins.
            if (!used[i] && d <= bestDistance) {
                answerOf[t] = int(i);
                bestDistance = d;
            }
        }
        // Marked only after the scan, since a candidate seen on the way may yet lose to a nearer
        // one.
        if (answerOf[t] >= 0) used[size_t(answerOf[t])] = true;
    }
    return answerOf;
}

namespace {

// Expects m with its counts at zero. Each answer is paired at most once, so the rest are false:
// the pairing {1, -1} with 3 answers gives 1 found, 1 missed, 2 false.
template <typename Match>
void CountPairs(const std::vector<int>& answerOf, size_t answers, Match& m)
{
    for (int a : answerOf) (a < 0 ? m.missed : m.found)++;
    m.falseFound = int(answers) - m.found;
}

}  // namespace

DocumentMatch MatchDocuments(const std::vector<Quad>& truth, const std::vector<Quad>& answers, double tolerance)
{
    // Filled in the order of the inputs, so an index in the pairing is valid for the quads too.
    std::vector<Point> t, a;
    for (const Quad& q : truth) t.push_back(Centre(q));
    for (const Quad& q : answers) a.push_back(Centre(q));
    DocumentMatch m;
    m.answerOf = PairNearest(t, a, tolerance);
    CountPairs(m.answerOf, answers.size(), m);
    // Missed documents do not count here; with nothing found the worst error stays 0, so read it
    // together with `found`.
    for (size_t i = 0; i < truth.size(); ++i)
        if (m.answerOf[i] >= 0)
            m.worstCornerError = std::max(m.worstCornerError, CornerError(truth[i], answers[size_t(m.answerOf[i])]));
    return m;
}

HoleMatch MatchHoles(const std::vector<Circle>& truth, const std::vector<Circle>& answers, double tolerance)
{
    std::vector<Point> t, a;
    for (const Circle& c : truth) t.push_back(c.centre);
    for (const Circle& c : answers) a.push_back(c.centre);
    const std::vector<int> answerOf = PairNearest(t, a, tolerance);
    HoleMatch m;
    CountPairs(answerOf, answers.size(), m);
    // The radius plays no part in the pairing: a hole found in the right place with a wrong size
    // counts as found and shows only in the radius errors.
    for (size_t i = 0; i < truth.size(); ++i) {
        if (answerOf[i] < 0) continue;
        const Circle& found = answers[size_t(answerOf[i])];
        m.centreErrors.push_back(Distance(truth[i].centre, found.centre));
        m.radiusErrors.push_back(std::fabs(truth[i].radius - found.radius));
    }
    return m;
}

MaskScore CompareMasks(const std::vector<uint8_t>& truth, const std::vector<uint8_t>& answer)
{
    size_t both = 0, t = 0, a = 0;
    // A missing or short answer counts as unset where it has no pixels.
    for (size_t i = 0; i < truth.size(); ++i) {
        const bool set = i < answer.size() && answer[i];
        t += truth[i] != 0;
        a += set;
        both += truth[i] && set;
    }
    MaskScore s;
    // Both masks empty is full agreement, and the defaults of 1 stand.
    if (t == 0 && a == 0) return s;
    s.precision = a ? double(both) / a : 0;
    s.recall = t ? double(both) / t : 0;
    // Without overlap the sum below the line would be 0, hence the case of its own. With 4 pixels
    // true, 2 answered and both right, precision is 1, recall 0.5 and F 0.667.
    s.f = both ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0;
    return s;
}

double AngleError(double truth, double answer)
{
    // Goes the shorter way round: 350 against 10 differs by 340, which gives 20.
    double d = std::fmod(std::fabs(truth - answer), 360.0);
    return d > 180 ? 360 - d : d;
}

double OutlineAngleError(double truth, double answer)
{
    // The remainder is measured to the nearer quarter turn: 1 against 89 leaves 88, which gives 2.
    const double d = std::fmod(std::fabs(truth - answer), 90.0);
    return std::min(d, 90 - d);
}

void FamilyTable::AddAngle(double e) { angles_.push_back(e); }
void FamilyTable::AddCorners(double e) { corners_.push_back(e); }
void FamilyTable::AddMask(const MaskScore& s) { fs_.push_back(s.f); }
void FamilyTable::AddTime(double ms) { times_.push_back(ms); }

void FamilyTable::AddDocuments(const DocumentMatch& m)
{
    // Counted even when the match is empty, so Row prints zeros rather than dashes for a family
    // that has this measure.
    ++docPages_;
    found_ += m.found;
    falseFound_ += m.falseFound;
    missed_ += m.missed;
}

void FamilyTable::AddHoles(const HoleMatch& m)
{
    ++holePages_;
    holesFound_ += m.found;
    holesFalse_ += m.falseFound;
    holesMissed_ += m.missed;
    // Errors are pooled by hole, not by page, so a page with many holes weighs more in the mean.
    holeCentres_.insert(holeCentres_.end(), m.centreErrors.begin(), m.centreErrors.end());
    holeRadii_.insert(holeRadii_.end(), m.radiusErrors.begin(), m.radiusErrors.end());
}

void FamilyTable::AddOrientation(bool right)
{
    ++turnPages_;
    turnRight_ += right;
}

void FamilyTable::AddCode(bool right)
{
    ++codePages_;
    codeRight_ += right;
}

void FamilyTable::AddBlank(bool truthBlank, bool answerBlank)
{
    ++blankPages_;
    blankRight_ += truthBlank == answerBlank;
    // Only content taken for blank counts here; a blank page taken for content just lowers the
    // accuracy.
    contentCalledBlank_ += !truthBlank && answerBlank;
}

std::string FamilyTable::Header()
{
    // The columns must keep the number and order of those in Row, which is written separately.
    return "tool\tpages\tno-answer\tangle-mean\tangle-max\tcorner-mean\tcorner-max\tdocs-found\tdocs-false\tdocs-missed"
           "\tholes-found\tholes-false\tholes-missed\thole-centre-mean\thole-centre-max\thole-radius-mean\thole-radius-max"
           "\tF-mean\tF-min\tblank-accuracy\tcontent-called-blank\tturn-accuracy\tcode-accuracy\tms/page";
}

std::string FamilyTable::Row(const std::string& tool) const
{
    char buf[512];
    // One dash for each column the measure takes, so a row without it stays aligned with the
    // header.
    std::string docs = "-\t-\t-", holes = "-\t-\t-", blank = "-\t-", turn = "-", code = "-", ms = "-";
    if (docPages_) docs = std::to_string(found_) + "\t" + std::to_string(falseFound_) + "\t" + std::to_string(missed_);
    if (holePages_)
        holes = std::to_string(holesFound_) + "\t" + std::to_string(holesFalse_) + "\t" + std::to_string(holesMissed_);
    if (blankPages_) {
        // `buf` is shared by the measures below, so each text is copied out before the next one
        // overwrites it.
        std::snprintf(buf, sizeof buf, "%.3f\t%d", double(blankRight_) / blankPages_, contentCalledBlank_);
        blank = buf;
    }
    if (turnPages_) {
        std::snprintf(buf, sizeof buf, "%.3f", double(turnRight_) / turnPages_);
        turn = buf;
    }
    if (codePages_) {
        std::snprintf(buf, sizeof buf, "%.3f", double(codeRight_) / codePages_);
        code = buf;
    }
    if (!times_.empty()) {
        std::snprintf(buf, sizeof buf, "%.1f", std::accumulate(times_.begin(), times_.end(), 0.0) / double(times_.size()));
        ms = buf;
    }
    // The temporary strings behind these c_str() calls live until the call ends, so their pointers
    // stay valid while it formats.
    std::snprintf(buf, sizeof buf, "%s\t%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s", tool.c_str(), pages_, missing_,
                  MeanMax(angles_, "%.3f\t%.3f").c_str(), MeanMax(corners_, "%.1f\t%.1f").c_str(), docs.c_str(),
                  holes.c_str(), MeanMax(holeCentres_, "%.1f\t%.1f").c_str(), MeanMax(holeRadii_, "%.1f\t%.1f").c_str(),
                  MeanMax(fs_, "%.4f\t%.4f", true).c_str(), blank.c_str(), turn.c_str(), code.c_str(), ms.c_str());
    return buf;
}

}  // namespace pelvox::score
