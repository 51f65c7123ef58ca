// CI's small page set written to disk and scored back: an answer that repeats the truth
// scores perfectly in every family, a damaged one does not.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/pages/score/score_set.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

using namespace pelvox;
namespace fs = std::filesystem;

namespace {

// Splits a row at its tabs. An empty last field would be dropped by getline, but unmeasured
// columns hold "-", so positions hold.
std::vector<std::string> Columns(const std::string& row)
{
    std::vector<std::string> out;
    std::istringstream in(row);
    for (std::string c; std::getline(in, c, '\t');) out.push_back(c);
    return out;
}

}  // namespace

// The pages are generated and written once for the suite and kept in memory as well, so tests must
// leave root_/pages and pages_ unchanged and damage only their answers.
class PageSetFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running at the same time out of each other's
        // directories.
        root_ = fs::temp_directory_path() / ("pelvox_pages_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "pages");
        for (const synth::PageRequest& r : synth::PageSet(5, 1, true)) {
            const synth::GeneratedPage p = synth::MakePage(r);
            synth::WritePage(p, (root_ / "pages").string());
            pages_.push_back(p);
        }
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    // Answers that repeat the truth, as a perfect tool would give them.
    fs::path WriteTruthAsAnswers()
    {
        // GoogleTest builds a new fixture object for each test, so the counter restarts and each
        // test's first set is answers1. Writing every answer and mask again restores what an
        // earlier test removed or altered.
        const fs::path dir = root_ / ("answers" + std::to_string(++answerSets_));
        fs::create_directories(dir);
        for (const synth::GeneratedPage& p : pages_) {
            std::ofstream a(dir / (p.name + ".answer"));
            for (const auto& [key, values] : p.truth) a << key << ' ' << values << '\n';
            // A fixed time, so that the last column of the exact rows below is 2.0.
            a << "time_ms 2\n";
            for (const auto& [name, mask] : p.masks)
                synth::WriteMask((dir / (p.name + "." + name + ".pbm")).string(), p.width, p.height, mask);
        }
        return dir;
    }

    static fs::path root_;
    static std::vector<synth::GeneratedPage> pages_;
    int answerSets_ = 0;
};

fs::path PageSetFiles::root_;
std::vector<synth::GeneratedPage> PageSetFiles::pages_;

TEST_F(PageSetFiles, TruthAsAnswerScoresPerfectlyInEveryFamily)
{
    const auto tables = score::ScoreAnswers((root_ / "pages").string(), WriteTruthAsAnswers().string());
    // A name with a colon is a table of its own for one part of a family, such as one of its
    // masks.
    for (const char* family : {"deskew", "binarise", "blank", "punch-holes", "orientation", "multi-document",
                               "ruled-forms", "ruled-forms:lines", "ruled-forms:text", "colour-dropout:drop",
                               "colour-dropout:ink", "spots:spots", "spots:ink", "fan-fold", "book", "patch-code",
                               "carrier-sheet"})
        EXPECT_TRUE(tables.count(family)) << family;
    for (const auto& [family, table] : tables) {
        const std::vector<std::string> c = Columns(table.Row("t"));
        // Asserted rather than expected, because the checks below index up to column 22.
        ASSERT_EQ(c.size(), 24u);
        EXPECT_EQ(c[2], "0") << family;   // every page answered
        const struct {
            int column;
            const char* perfect;
        } checks[] = {{4, "0.000"}, {6, "0.0"}, {8, "0"}, {9, "0"}, {11, "0"}, {12, "0"}, {14, "0.0"}, {16, "0.0"},
                      {18, "1.0000"}, {19, "1.000"}, {20, "0"}, {21, "1.000"}, {22, "1.000"}};
        // Error columns must be zero and rates one. A "-" also passes, since no family fills every
        // column.
        for (const auto& k : checks)
            EXPECT_TRUE(c[k.column] == "-" || c[k.column] == k.perfect) << family << " column " << k.column << " " << c[k.column];
    }
    // Exact rows for two families guard against the "-" allowance above: a table that measured
    // nothing would pass that loop but not these.
    EXPECT_EQ(tables.at("deskew").Row("t"), "t\t1\t0\t0.000\t0.000\t0.0\t0.0\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t2.0");
    EXPECT_EQ(tables.at("binarise").Row("t"), "t\t1\t0\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t1.0000\t1.0000\t-\t-\t-\t-\t2.0");
}

TEST_F(PageSetFiles, MissingAnswersMasksAndWrongAnglesCount)
{
    const fs::path answers = WriteTruthAsAnswers();
    // Without its answer file the page still counts, as one page and one unanswered, and gives no
    // angle sample.
    fs::remove(answers / "deskew-0000.answer");
    // Here the answer file stays and only the mask goes, which must score 0 instead of being left
    // out.
    fs::remove(answers / "binarise-0000.ink.pbm");
    fs::remove(answers / "colour-dropout-0000.drop.pbm");
    // Opening truncates the old answer, and the temporary stream closes at the end of the
    // statement, so the new text is on disk before scoring.
    std::ofstream(answers / "orientation-0000.answer") << "orientation 90\n";
    std::ofstream(answers / "carrier-sheet-0000.answer") << "carrier.type 5\ncarrier.invert 1\n";   // wrong order
    const auto tables = score::ScoreAnswers((root_ / "pages").string(), answers.string());
    EXPECT_EQ(tables.at("deskew").Row("t"), "t\t1\t1\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-");
    EXPECT_EQ(Columns(tables.at("binarise").Row("t"))[18], "0.0000");
    EXPECT_EQ(Columns(tables.at("colour-dropout:drop").Row("t"))[18], "0.0000");
    // The ink mask was left in place: losing one mask must not lower the score of the other.
    EXPECT_EQ(Columns(tables.at("colour-dropout:ink").Row("t"))[18], "1.0000");
    EXPECT_EQ(Columns(tables.at("orientation").Row("t"))[21], "0.000");
    EXPECT_EQ(Columns(tables.at("carrier-sheet").Row("t"))[22], "0.000");
}

// Each document's angle is scored against the answer paired with it, whatever order the
// tool lists them in.
TEST(PageSetScoring, DocumentAnglesFollowTheirPairedDocuments)
{
    // Truth sits in the directory itself and answers in a subdirectory, apart from the fixture's
    // files.
    const fs::path dir = fs::temp_directory_path() / ("pelvox_doc_angles_" + std::to_string(::getpid()));
    fs::create_directories(dir / "answers");
    std::ofstream(dir / "docs.truth") << "family multi-document\ndpi 100\n"
                                         "document.0 0 0 100 0 100 60 0 60\nangle.0 3\n"
                                         "document.1 300 0 400 0 400 60 300 60\nangle.1 -7\n";
    // The answers are listed in reverse. Paired by position, -6 would be held against 3; paired by
    // outline, it meets -7 and is 1 off, while 93.5 meets 3 and is 0.5 off once the quarter turn
    // is taken out.
    std::ofstream(dir / "answers" / "docs.answer") << "document.0 300 0 400 0 400 60 300 60\nangle.0 -6\n"
                                                      "document.1 0 0 100 0 100 60 0 60\nangle.1 93.5\n";
    const auto tables = score::ScoreAnswers(dir.string(), (dir / "answers").string());
    // The scores are already in memory, so the files can go before the checks.
    fs::remove_all(dir);
    const std::vector<std::string> c = Columns(tables.at("multi-document").Row("t"));
    // The mean of 1 and 0.5, with the worst of them in the next column.
    EXPECT_EQ(c[3], "0.750");
    EXPECT_EQ(c[4], "1.000");
}
