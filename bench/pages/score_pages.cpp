// score_pages: the scorer's tables for each family, one row per tool.
//   score_pages PAGES TOOL=ANSWERS [TOOL=ANSWERS ...]
#include <cstdio>
#include <map>
#include <string>

#include "tests/pages/score/score_set.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: score_pages PAGES TOOL=ANSWERS [TOOL=ANSWERS ...]\n");
        return 2;
    }
    std::map<std::string, std::map<std::string, pelvox::score::FamilyTable>> byFamily;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        const std::string tool = eq == std::string::npos ? arg : arg.substr(0, eq);
        const std::string folder = eq == std::string::npos ? arg : arg.substr(eq + 1);
        try {
            for (const auto& [family, table] : pelvox::score::ScoreAnswers(argv[1], folder)) byFamily[family][tool] = table;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "score_pages: %s: %s\n", tool.c_str(), e.what());
            return 1;
        }
    }
    for (const auto& [family, tools] : byFamily) {
        // A tool that answered none of a family's pages does not do that task.
        std::string rows;
        for (const auto& [tool, table] : tools)
            if (table.AnyAnswer()) rows += table.Row(tool) + "\n";
        if (!rows.empty())
            std::printf("## %s\n%s\n%s\n", family.c_str(), pelvox::score::FamilyTable::Header().c_str(), rows.c_str());
    }
    return 0;
}
