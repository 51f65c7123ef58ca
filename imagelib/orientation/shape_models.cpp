/*
 * Splits one flat template array into the tables of each script model, and clears the hits
 * recorded in a run. The split happens once, on the first AOModels call, which AOResetModels also
 * goes through. A reset leaves the tables untouched.
 */
#include <cstring>

#include "imagelib/orientation/shape_templates.h"
#include "imagelib/orientation/shape_votes.h"

namespace {

AOScriptModel g_models[kAOScriptModels];

bool BuildTables()
{
    const AOShapeTemplate* next = kAOShapeTemplates;
    for (AOScriptModel& m : g_models)
        for (int t = 0; t < kAOHoleTables; ++t) {
            m.aiTableSize[t] = kAOShapeTableSizes[&m - g_models][t];
            m.apTable[t] = m.aiTableSize[t] ? next : nullptr;
            // Sizes must follow the array's order: sizes 3, 0, 2 give offset 0, null and offset 3.
            next += m.aiTableSize[t];
        }
    return true;
}

}  // namespace

AOScriptModel* AOModels()
{
    static const bool built = BuildTables();
    (void)built;
    return g_models;
}

void AOResetModels()
{
    for (AOScriptModel* m = AOModels(); m != g_models + kAOScriptModels; ++m) {
        m->iHitCount = m->iHitRead = 0;
        std::memset(m->auiHitCode, 0, sizeof m->auiHitCode);
        std::memset(m->aszHitLabel, 0, sizeof m->aszHitLabel);
        std::memset(m->aiHitAngle, 0, sizeof m->aiHitAngle);
    }
}
