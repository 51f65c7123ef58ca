/*
 * Fills each model's template tables, one per hole count, first come first served in the order of
 * its fonts and codes. A glyph is traced upright as the reference, then at other sizes and slight
 * turns, and the template made from these is kept unless it nearly repeats one in its table or
 * fails the half-turn test. ReportRates measures the finished tables on other fonts; it needs the
 * same sources in the same order, because a model is known only by its index.
 */
#include "tools/glyph_templates/shape_tables.h"

#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>

#include "tools/glyph_templates/shape_template_maker.h"

namespace glyphs {

namespace {

constexpr int kReferenceEm = 64;
constexpr int kSampleEms[] = {40, 52, 80};
constexpr double kSampleTurns[] = {-1.0, 0.0, 1.0};
constexpr uint32_t kDuplicateL1 = 250;

bool Trace(const Font& font, uint32_t code, int em, double degrees, Traced& out)
{
    Bitmap b;
    return font.Draw(code, em, degrees, b) && TraceLargest(b, out);
}

// A font that throws on construction becomes a null pointer, plus a log line when there is a log.
// Both callers test the pointer, so a bad font loses its own glyphs without ending the run.
std::unique_ptr<Font> Load(const FontSource& s, FILE* log)
{
    try {
        return std::make_unique<Font>(s);
    } catch (const std::exception& e) {
        if (log) std::fprintf(log, "skipped: %s\n", e.what());
        return nullptr;
    }
}

bool Duplicate(const std::vector<AOShapeTemplate>& table, const AOShapeTemplate& t)
{
    // Sums the absolute differences of the 16 features. Templates 15 apart in every feature total
    // 240 and count as duplicates; 16 apart total 256 and do not.
    for (const AOShapeTemplate& o : table) {
        uint32_t d = 0;
        for (int j = 0; j < 16; ++j) d += uint32_t(std::abs(o.aiFeature[j] - t.aiFeature[j]));
        if (d < kDuplicateL1) return true;
    }
    return false;
}

bool Full(const ModelSource& s, const std::vector<std::vector<AOShapeTemplate>>& tables)
{
    // A wanted size of 0 is met from the start, so a hole count the model does not use cannot keep
    // the search going.
    for (int h = 0; h < kAOHoleTables; ++h)
        if (int(tables[h].size()) < s.tableSizes[h]) return false;
    return true;
}

}  // namespace

ModelTables BuildModelTables(const std::vector<ModelSource>& sources, FILE* log)
{
    ModelTables all;
    for (size_t m = 0; m < sources.size(); ++m) {
        const ModelSource& s = sources[m];
        std::vector<std::vector<AOShapeTemplate>> tables(kAOHoleTables);
        for (const FontSource& fs : s.fonts) {
            const auto font = Load(fs, log);
            for (size_t i = 0; font && i < s.codes.size() && !Full(s, tables); ++i) {
                Traced ref;
                // The hole count is checked against the range before it indexes the tables, so the
                // order of these tests matters. A full table also ends the glyph here, before its
                // nine samples are drawn.
                if (!Trace(*font, s.codes[i], kReferenceEm, 0, ref) || ref.holes >= kAOHoleTables ||
                    int(tables[ref.holes].size()) >= s.tableSizes[ref.holes] || ref.points.size() < 32)
                    continue;
                std::vector<Traced> samples, halfTurned;
                for (int em : kSampleEms)
                    for (double turn : kSampleTurns) {
                        Traced t;
                        if (Trace(*font, s.codes[i], em, turn, t)) samples.push_back(t);
                    }
                for (int em : {kReferenceEm, kSampleEms[0], kSampleEms[2]}) {
                    Traced t;
                    if (Trace(*font, s.codes[i], em, 180.0, t)) halfTurned.push_back(t);
                }
                AOShapeTemplate t;
                // MakeTemplate has to run first: Duplicate reads the features it writes into t,
                // and the half-turn test below depends on its limits.
                if (!MakeTemplate(ref, samples, s.codes[i], fs.label, int(m), t) || Duplicate(tables[ref.holes], t))
                    continue;
                if (AcceptsUnturned(t, halfTurned, int(m))) {
                    if (log) std::fprintf(log, "half-turn alike: %s U+%04X %s\n", s.name, s.codes[i], fs.label);
                    continue;
                }
                tables[ref.holes].push_back(t);
            }
        }
        if (log) {
            std::fprintf(log, "%s:", s.name);
            for (int h = 0; h < kAOHoleTables; ++h)
                if (s.tableSizes[h]) std::fprintf(log, " %d:%zu/%d", h, tables[h].size(), s.tableSizes[h]);
            std::fprintf(log, "\n");
        }
        all.push_back(tables);
    }
    return all;
}

void ReportRates(const std::vector<ModelSource>& sources, const ModelTables& tables, FILE* out)
{
    std::fprintf(out, "model holes code label true false (held-out fonts, upright and half-turned)\n");
    for (size_t m = 0; m < sources.size(); ++m) {
        // Held-out contours of every code the model's templates name, upright and turned.
        struct Probe {
            uint32_t code;
            bool turned;
            Traced t;
        };
        std::map<uint32_t, bool> codes;
        // The map serves as a set, so a code shared by several templates is probed once per font
        // and turn.
        for (const auto& table : tables[m])
            for (const AOShapeTemplate& t : table) codes[t.uiCode] = true;
        std::vector<Probe> probes;
        for (const FontSource& fs : sources[m].heldOut) {
            const auto font = Load(fs, nullptr);
            for (const auto& [code, _] : codes)
                for (const bool turned : {false, true}) {
                    Probe p{code, turned, {}};
                    if (font && Trace(*font, code, 52, turned ? 180.0 : 0.0, p.t)) probes.push_back(p);
                }
        }
        for (const auto& table : tables[m])
            for (const AOShapeTemplate& t : table) {
                int same = 0, sameHit = 0, other = 0, otherHit = 0;
                for (const Probe& p : probes) {
                    if (p.t.holes != t.iHoles) continue;
                    const bool hit = Accepts(t, Compare(t, p.t.points, int(m)));
                    // Only the template's own glyph upright counts as a true match. Its
                    // half-turned form joins the other codes on the false side, while contours
                    // with another hole count were skipped above and enter neither rate.
                    if (p.code == t.uiCode && !p.turned) same++, sameHit += hit;
                    else other++, otherHit += hit;
                }
                // With no probes on a side the rate prints as zero, just as when every probe was
                // rejected.
                std::fprintf(out, "%s %d U+%04X %s %.2f %.3f\n", sources[m].name, t.iHoles, t.uiCode, t.szLabel,
                             same ? double(sameHit) / same : 0.0, other ? double(otherHit) / other : 0.0);
            }
    }
}

}  // namespace glyphs
