/*
 * Compares each page's truth file with a tool's answer of the same name in another folder and
 * gathers the results by family. ScoreAnswers lists the truth files and hands them one by one to
 * ScorePage, which picks the family's table, scores the masks and then, if there is an answer
 * file, the values in it. One map of tables is passed by reference through the whole run, so pages
 * of a family add up in the same entry. Documents and holes are matched even when the answer names
 * none, while an angle or blank flag the answer leaves out adds nothing.
 */
#include "tests/pages/score/score_set.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "tests/pages/pnm_file.h"
#include "tests/pages/synth/page_files.h"

namespace pelvox::score {
namespace {

using synth::KeyValues;

// The value must hold exactly eight numbers, x before y for each corner. On a missing key or
// another count the output is left as it was.
bool QuadOf(const KeyValues& kv, const std::string& key, Quad* out)
{
    const auto it = kv.find(key);
    if (it == kv.end()) return false;
    const std::vector<double> n = synth::Numbers(it->second);
    if (n.size() != 8) return false;
    for (int i = 0; i < 4; ++i) (*out)[i] = {n[2 * i], n[2 * i + 1]};
    return true;
}

// `document.N` corners, with `angle.N` where the file gives it.
struct Documents {
    // The two lists run in step: angles[i] belongs to corners[i].
    std::vector<Quad> corners;
    std::vector<std::string> angles;   // "" where none
};

Documents DocumentsOf(const KeyValues& kv)
{
    Documents docs;
    for (const auto& [key, value] : kv) {
        Quad q;
        // The dot in the prefix keeps a plain `documents` key out.
        if (key.rfind("document.", 0) != 0 || !QuadOf(kv, key, &q)) continue;
        docs.corners.push_back(q);
        // `document.` is nine characters long, so document.0 looks up angle.0. An empty string is
        // pushed where there is no angle, or later angles would slip to the wrong document.
        const auto angle = kv.find("angle." + key.substr(9));
        docs.angles.push_back(angle == kv.end() ? "" : angle->second);
    }
    return docs;
}

void ScoreDocuments(const KeyValues& truth, const KeyValues& answer, FamilyTable& table)
{
    const Documents t = DocumentsOf(truth);
    if (t.corners.empty()) return;
    const Documents a = DocumentsOf(answer);
    // The answer may number its documents differently, so they are paired by their corners, with
    // half an inch in pixels as the limit: 150 at 300 dpi. at() throws if the truth has no `dpi`.
    const DocumentMatch m = MatchDocuments(t.corners, a.corners, 0.5 * std::stod(truth.at("dpi")));
    table.AddDocuments(m);
    for (size_t i = 0; i < t.corners.size(); ++i) {
        // Indexed by the truth's document, the entry is a position in the answer's list, or
        // negative when nothing was paired with it.
        const int j = m.answerOf[i];
        if (j >= 0 && !t.angles[i].empty() && !a.angles[size_t(j)].empty())
            table.AddAngle(OutlineAngleError(std::stod(t.angles[i]), std::stod(a.angles[size_t(j)])));
    }
}

std::vector<Circle> HolesOf(const KeyValues& kv)
{
    std::vector<Circle> holes;
    for (const auto& [key, value] : kv) {
        const std::vector<double> n = synth::Numbers(value);
        if (key.rfind("hole.", 0) == 0 && n.size() == 3) holes.push_back(Circle{Point{n[0], n[1]}, n[2]});
    }
    return holes;
}

// Set where dark: a tool's black-on-white output and the truth's PBM read alike.
std::vector<uint8_t> ReadMask(const std::string& path)
{
    const pages::PnmImage img = pages::ReadPnm(path);
    if (img.bitsPerPixel != 8) throw std::runtime_error(path + ": a mask must be gray or bilevel");
    std::vector<uint8_t> m(img.data.size());
    for (size_t i = 0; i < m.size(); ++i) m[i] = img.data[i] < 128;
    return m;
}

// The .pbm wins when both files exist. With neither, the empty mask still goes to CompareMasks, so
// a missing mask is scored rather than passed over.
std::vector<uint8_t> AnswerMask(const std::string& base)
{
    for (const char* ext : {".pbm", ".pgm"})
        if (std::filesystem::exists(base + ext)) return ReadMask(base + ext);
    return {};
}

// Pages with more than one mask score each in a table of its own, "family:mask".
void ScoreMasks(const std::string& pageBase, const std::string& answerBase, const std::string& family,
                bool answered, std::map<std::string, FamilyTable>& tables)
{
    const std::string kinds[] = {"ink", "holes", "lines", "text", "drop", "spots"};
    std::vector<std::string> masks;
    // The truth's files decide which masks count; an extra mask in the answer folder is not looked
    // at.
    for (const std::string& m : kinds)
        if (std::filesystem::exists(pageBase + "." + m + ".pbm")) masks.push_back(m);
    for (const std::string& m : masks) {
        if (masks.size() == 1) {
            // ScorePage already counts the page and any missing answer in the family's own table,
            // so counting them here too would double them.
            if (answered) tables[family].AddMask(CompareMasks(ReadMask(pageBase + "." + m + ".pbm"), AnswerMask(answerBase + "." + m)));
            continue;
        }
        FamilyTable& t = tables[family + ":" + m];
        t.AddPage();
        if (!answered) t.AddMissingAnswer();
        else t.AddMask(CompareMasks(ReadMask(pageBase + "." + m + ".pbm"), AnswerMask(answerBase + "." + m)));
    }
}

// Codes read off a page: the patch code, a carrier sheet's pattern and its order. A page
// counts when the answer names any of them, and is right when every one it has is.
void ScoreCodes(const KeyValues& truth, const KeyValues& answer, FamilyTable& table)
{
    bool asked = false, right = true;
    for (const char* key : {"patch", "carrier.type", "carrier.invert"}) {
        if (!truth.count(key)) continue;
        // With carrier.type 5 and carrier.invert 1 in the truth, an answer giving only type 5 is
        // asked but not right. Values are compared as text, so "05" does not equal "5".
        asked |= answer.count(key) > 0;
        right &= answer.count(key) && answer.at(key) == truth.at(key);
    }
    if (asked) table.AddCode(right);
}

void ScorePage(const std::string& pageBase, const std::string& answerBase, std::map<std::string, FamilyTable>& tables)
{
    const KeyValues truth = synth::ReadKeyValues(pageBase + ".truth");
    const std::string family = truth.count("family") ? truth.at("family") : "?";
    // This reference stays good while ScoreMasks adds tables, because inserting in a std::map does
    // not move its entries.
    FamilyTable& table = tables[family];
    table.AddPage();
    // Runs before the early return below, so that the tables for single masks also count a page
    // without an answer.
    ScoreMasks(pageBase, answerBase, family, std::filesystem::exists(answerBase + ".answer"), tables);
    if (!std::filesystem::exists(answerBase + ".answer")) {
        table.AddMissingAnswer();
        return;
    }
    const KeyValues answer = synth::ReadKeyValues(answerBase + ".answer");
    if (truth.count("angle") && answer.count("angle"))
        table.AddAngle(AngleError(std::stod(truth.at("angle")), std::stod(answer.at("angle"))));
    Quad t, a;
    if (QuadOf(truth, "corners", &t) && QuadOf(answer, "corners", &a)) table.AddCorners(CornerError(t, a));
    ScoreDocuments(truth, answer, table);
    // Holes lie far more than a quarter inch apart.
    const std::vector<Circle> holes = HolesOf(truth);
    // The limit in pixels follows the resolution: 75 at 300 dpi.
    if (!holes.empty()) table.AddHoles(MatchHoles(holes, HolesOf(answer), 0.25 * std::stod(truth.at("dpi"))));
    if (truth.count("blank") && answer.count("blank"))
        table.AddBlank(truth.at("blank") == "1", answer.at("blank") == "1");
    // Compared as numbers, unlike the blank flag above, where any text but "1" means not blank.
    if (truth.count("orientation") && answer.count("orientation"))
        table.AddOrientation(std::stoi(truth.at("orientation")) == std::stoi(answer.at("orientation")));
    ScoreCodes(truth, answer, table);
    if (answer.count("time_ms")) table.AddTime(std::stod(answer.at("time_ms")));
}

}  // namespace

std::map<std::string, FamilyTable> ScoreAnswers(const std::string& pageFolder, const std::string& answerFolder)
{
    std::vector<std::filesystem::path> truths;
    for (const auto& e : std::filesystem::directory_iterator(pageFolder))
        if (e.path().extension() == ".truth") truths.push_back(e.path());
    // A directory is listed in no set order; sorting makes the pages reach the tables in the same
    // order on each run.
    std::sort(truths.begin(), truths.end());
    std::map<std::string, FamilyTable> tables;
    for (const auto& p : truths) {
        const std::string name = p.stem().string();
        ScorePage(pageFolder + "/" + name, answerFolder + "/" + name, tables);
    }
    return tables;
}

}  // namespace pelvox::score
