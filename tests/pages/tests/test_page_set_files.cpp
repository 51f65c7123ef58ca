// CI's small page set written to disk and scored back: an answer that repeats the truth
// scores perfectly, a damaged one does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/pages/score/score_set.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

using namespace pelvox;
namespace fs = std::filesystem;

class PageSetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("pelvox_pages_" + std::to_string(::getpid()));
        fs::create_directories(root_ / "pages");
        fs::create_directories(root_ / "answers");
        for (const synth::PageRequest& r : synth::PageSet(5, 2, true)) {
            const synth::GeneratedPage p = synth::MakePage(r);
            synth::WritePage(p, (root_ / "pages").string());
            std::ofstream a(root_ / "answers" / (p.name + ".answer"));
            for (const auto& [key, values] : p.truth)
                a << key << ' ' << (key == "angle" ? std::to_string(std::stod(values) + angleShift_) : values) << '\n';
            a << "time_ms 2\n";
            for (const auto& [name, mask] : p.masks)
                synth::WriteMask((root_ / "answers" / (p.name + "." + name + ".pbm")).string(), p.width, p.height, mask);
        }
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    double angleShift_ = 0;
};

TEST_F(PageSetFiles, TruthAsAnswerScoresPerfectly)
{
    const auto tables = score::ScoreAnswers((root_ / "pages").string(), (root_ / "answers").string());
    ASSERT_EQ(tables.size(), 6u);
    EXPECT_EQ(tables.at("deskew").Row("t"), "t\t2\t0\t0.000\t0.000\t0.0\t0.0\t-\t-\t-\t-\t-\t-\t-\t-\t2.0");
    EXPECT_EQ(tables.at("binarise").Row("t"), "t\t2\t0\t-\t-\t-\t-\t-\t-\t-\t1.0000\t1.0000\t-\t-\t-\t2.0");
    EXPECT_EQ(tables.at("blank").Row("t"), "t\t2\t0\t-\t-\t0.0\t0.0\t-\t-\t-\t-\t-\t1.000\t0\t-\t2.0");
    // Seed 5's two flatbed pages hold eight documents: all found, none false or missed.
    EXPECT_EQ(tables.at("multi-document").Row("t"), "t\t2\t0\t-\t-\t-\t-\t8\t0\t0\t-\t-\t-\t-\t-\t2.0");
    EXPECT_EQ(tables.at("orientation").Row("t"), "t\t2\t0\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t-\t1.000\t2.0");
    EXPECT_EQ(tables.at("punch-holes").Row("t"), "t\t2\t0\t0.000\t0.000\t0.0\t0.0\t-\t-\t-\t1.0000\t1.0000\t-\t-\t-\t2.0");
}

TEST_F(PageSetFiles, MissingAnswersAndMasksCount)
{
    fs::remove(root_ / "answers" / "deskew-0000.answer");
    fs::remove(root_ / "answers" / "binarise-0001.ink.pbm");
    const auto tables = score::ScoreAnswers((root_ / "pages").string(), (root_ / "answers").string());
    EXPECT_EQ(tables.at("deskew").Row("t"), "t\t2\t1\t0.000\t0.000\t0.0\t0.0\t-\t-\t-\t-\t-\t-\t-\t-\t2.0");
    EXPECT_EQ(tables.at("binarise").Row("t"), "t\t2\t0\t-\t-\t-\t-\t-\t-\t-\t0.5000\t0.0000\t-\t-\t-\t2.0");
}
