// Scores a tool's answers on a page set: NAME.truth beside the pages, NAME.answer (the
// same key format) and NAME.MASK.pbm or .pgm (dark = set) in the tool's answer folder.
#pragma once

#include <map>
#include <string>

#include "tests/pages/score/page_score.h"

namespace pelvox::score {

// Family name to the tool's table. Pages without an answer file count as unanswered;
// a mask that is missing scores F = 0. Families whose pages carry several masks also get
// a table for each mask, named "family:mask".
std::map<std::string, FamilyTable> ScoreAnswers(const std::string& pageFolder, const std::string& answerFolder);

}  // namespace pelvox::score
