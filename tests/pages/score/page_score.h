// One scorer for every tool, ours and the peers: each measure compares a tool's answer
// with the generator's truth, and a table adds them up per family.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pelvox::score {

struct Point {
    double x = 0, y = 0;
};
using Quad = std::array<Point, 4>;

// The largest distance from a true corner to the nearest answered one: answers may list
// the corners in any order or start.
double CornerError(const Quad& truth, const Quad& answer);

// Each true centre takes the nearest unpaired answered one within `tolerance` pixels:
// the answer's index for each true centre, -1 where none is near enough.
std::vector<int> PairNearest(const std::vector<Point>& truth, const std::vector<Point>& answers, double tolerance);

// Documents pair up by their centres.
struct DocumentMatch {
    int found = 0, missed = 0, falseFound = 0;
    double worstCornerError = 0;   // over the found ones
    std::vector<int> answerOf;     // PairNearest's pairing
};
DocumentMatch MatchDocuments(const std::vector<Quad>& truth, const std::vector<Quad>& answers, double tolerance);

// Punched holes pair up by their centres; the errors are those of the found ones.
struct Circle {
    Point centre;
    double radius = 0;
};
struct HoleMatch {
    int found = 0, missed = 0, falseFound = 0;
    std::vector<double> centreErrors, radiusErrors;
};
HoleMatch MatchHoles(const std::vector<Circle>& truth, const std::vector<Circle>& answers, double tolerance);

// Masks are 1 where set, of the same size. F is 1 when both are empty.
struct MaskScore {
    double precision = 1, recall = 1, f = 1;
};
MaskScore CompareMasks(const std::vector<uint8_t>& truth, const std::vector<uint8_t>& answer);

// The smallest difference of two angles in degrees.
double AngleError(double truth, double answer);
// The same up to quarter turns: a document's outline alone cannot tell them apart.
double OutlineAngleError(double truth, double answer);

// What one tool scored on one family, page by page.
class FamilyTable {
public:
    void AddAngle(double error);
    void AddCorners(double error);
    void AddDocuments(const DocumentMatch& m);
    void AddHoles(const HoleMatch& m);
    void AddMask(const MaskScore& s);
    void AddBlank(bool truthBlank, bool answerBlank);
    void AddTime(double milliseconds);
    void AddOrientation(bool right);
    void AddCode(bool right);
    void AddPage() { ++pages_; }
    void AddMissingAnswer() { ++missing_; }
    bool AnyAnswer() const { return pages_ > missing_; }
    // One line of the table: "tool pages missing angle(mean max) corners(mean max) docs
    // (found false missed) holes(found false missed) hole-centre(mean max) hole-radius(mean
    // max) F(mean min) blank(accuracy content-called-blank) turn-accuracy code-accuracy ms/page";
    // measures a family has no truth for print as "-".
    std::string Row(const std::string& tool) const;
    static std::string Header();

private:
    std::vector<double> angles_, corners_, fs_, times_, holeCentres_, holeRadii_;
    int pages_ = 0, missing_ = 0;
    int found_ = 0, falseFound_ = 0, missed_ = 0, docPages_ = 0;
    int holesFound_ = 0, holesFalse_ = 0, holesMissed_ = 0, holePages_ = 0;
    int blankPages_ = 0, blankRight_ = 0, contentCalledBlank_ = 0;
    int turnPages_ = 0, turnRight_ = 0;
    int codePages_ = 0, codeRight_ = 0;
};

}  // namespace pelvox::score
