/*
 * Builds the pages of a case once from its seed, runs them through each requested pairing of road
 * and engine, and gathers the verdicts into one result. Failures keep the seed, road and engine,
 * so each can be turned into a command that repeats it alone. The dump takes the same pages and
 * outcome that the failure callback receives.
 */
#include "tests/imagelib/croptruth/truth_cases.h"

#include "tests/pages/pnm_file.h"

namespace croptruth {

std::vector<Road> AllRoads()
{
    std::vector<Road> roads;
    // Relies on the enumerators running from 0 without gaps, with kCount last.
    for (int k = 0; k < int(Road::kCount); ++k) roads.push_back(Road(k));
    return roads;
}

std::vector<Engine> AllEngines() { return {Engine::kPlain, Engine::kCarrier}; }

CaseResult RunCase(uint64_t seed, const std::vector<Road>& roads, const std::vector<Engine>& engines,
                   const std::string& folder, const FailedOutcome& failed)
{
    const CasePages pages(seed);
    CaseResult result;
    result.seed = seed;
    result.what = Describe(pages.spec);
    for (Road road : roads)
        for (Engine engine : engines) {
            const RoadOutcome outcome = RunRoad(road, engine, pages, folder);
            bool any = false;
            for (const auto& [side, o] : outcome.sides) {
                // Counts sides, not pairings: an outcome with two sides adds 2.
                ++result.runs;
                // Recorded within tolerance too, so the samples cover passing runs as well.
                if (o.verdict.angleKnown) result.angles.push_back({road, engine, o.verdict.angleError});
                for (const Finding& f : o.verdict.findings) result.failures.push_back({seed, road, engine, side, f}), any = true;
            }
            // Called once per pairing however many findings it has; an empty std::function tests
            // false and would throw if called.
            if (any && failed) failed(pages, outcome);
        }
    return result;
}

std::string Reproducer(uint64_t seed, Road road, Engine engine)
{
    return "crop_truth_sweep --seed " + std::to_string(seed) + " --count 1 --road " + RoadName(road) + " --engine " +
           EngineName(engine);
}

std::string FailureLine(const CaseFailure& f)
{
    // A shell takes the text after # as a comment, so the whole line can be pasted as a command.
    return Reproducer(f.seed, f.road, f.engine) + "  # " + f.side + " " + Describe(f.finding);
}

bool DumpOutcome(const std::string& dir, const CasePages& pages, const RoadOutcome& outcome)
{
    using pelvox::pages::WritePnm;
    const std::string base = dir + "/" + std::to_string(pages.spec.seed) + "_";
    const char* ext = pages.front.channels == 3 ? ".ppm" : ".pgm";
    bool ok = true;
    // WritePnm stands before `&& ok` so that one failed write doesn't short-circuit the rest.
    for (const TruthPage* p : {&pages.front, &pages.rear})
        ok = WritePnm(base + (p == &pages.front ? "front" : "rear") + ext, uint32_t(p->width), uint32_t(p->height),
                      p->channels, p->pixels.data()) && ok;
    for (const auto& [side, o] : outcome.sides)
        for (size_t k = 0; k < o.pieces.size(); ++k) {
            const Piece& piece = o.pieces[k];
            // Skipped pieces still use up their index: if piece 1 of 3 has no image, the files end
            // in _0 and _2.
            if (!piece.HasImage()) continue;
            ok = WritePnm(base + RoadName(outcome.road) + "_" + EngineName(outcome.engine) + "_" + side + "_" +
                              std::to_string(k) + ext,
                          uint32_t(piece.width), uint32_t(piece.height), piece.channels, piece.bytes.data()) && ok;
        }
    return ok;
}

}  // namespace croptruth
