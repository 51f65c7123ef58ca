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

// Documents pair up when their centres lie within `tolerance` pixels; each true document
// takes the nearest unpaired answer.
struct DocumentMatch {
    int found = 0, missed = 0, falseFound = 0;
    double worstCornerError = 0;   // over the found ones
};
DocumentMatch MatchDocuments(const std::vector<Quad>& truth, const std::vector<Quad>& answers, double tolerance);

// Masks are 1 where set, of the same size. F is 1 when both are empty.
struct MaskScore {
    double precision = 1, recall = 1, f = 1;
};
MaskScore CompareMasks(const std::vector<uint8_t>& truth, const std::vector<uint8_t>& answer);

// The smallest difference of two angles in degrees.
double AngleError(double truth, double answer);

// What one tool scored on one family, page by page.
class FamilyTable {
public:
    void AddAngle(double error);
    void AddCorners(double error);
    void AddDocuments(const DocumentMatch& m);
    void AddMask(const MaskScore& s);
    void AddBlank(bool truthBlank, bool answerBlank);
    void AddTime(double milliseconds);
    void AddOrientation(bool right);
    void AddPage() { ++pages_; }
    void AddMissingAnswer() { ++missing_; }
    bool AnyAnswer() const { return pages_ > missing_; }
    // One line of the table: "tool pages missing angle(mean max) corners(mean max) docs
    // (found false missed) F(mean min) blank(accuracy content-called-blank) turn-accuracy ms/page";
    // measures a family has no truth for print as "-".
    std::string Row(const std::string& tool) const;
    static std::string Header();

private:
    std::vector<double> angles_, corners_, fs_, times_;
    int pages_ = 0, missing_ = 0;
    int found_ = 0, falseFound_ = 0, missed_ = 0, docPages_ = 0;
    int blankPages_ = 0, blankRight_ = 0, contentCalledBlank_ = 0;
    int turnPages_ = 0, turnRight_ = 0;
};

}  // namespace pelvox::score
