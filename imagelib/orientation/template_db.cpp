// Builds the template block from the outline chains and keeps the one database of the
// process until the library releases its caches.
#include "imagelib/orientation/template_db.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"

namespace {

CPRTemplate* g_db = nullptr;
// Nonzero while a build or release runs, so a nested CPRTemplateDb call gets the current pointer
// instead of starting a second one.
int g_busy = 0;

// Window k of a path from its centre; loose windows chain tight windows k-1 and k.
void FillPath(CPRPath& p, const int (*c)[2], int openLo, int openHi, int closed)
{
    // Each tight window reaches 10 either side of its centre: a centre at 50 gives 40..60.
    for (int k = 0; k < kCPRPathWindows; ++k) {
        p.aiTightXLo[k] = c[k][0] - 10;
        p.aiTightXHi[k] = c[k][0] + 10;
        p.aiTightYLo[k] = c[k][1] - 10;
        p.aiTightYHi[k] = c[k][1] + 10;
    }
    // Starts at 1 because window 0 has no predecessor. Centres 50 and 60 give tight ranges 40..60
    // and 50..70, hence a loose range of 30..80.
    for (int k = 1; k < kCPRPathWindows; ++k) {
        p.aiLooseXLo[k] = std::min(p.aiTightXLo[k - 1], p.aiTightXLo[k]) - 10;
        p.aiLooseXHi[k] = std::max(p.aiTightXHi[k - 1], p.aiTightXHi[k]) + 10;
        p.aiLooseYLo[k] = std::min(p.aiTightYLo[k - 1], p.aiTightYLo[k]) - 10;
        p.aiLooseYHi[k] = std::max(p.aiTightYHi[k - 1], p.aiTightYHi[k]) + 10;
    }
    // The first and closing entries have no pair of windows to chain, so they take the caller's
    // open range on both axes.
    for (int k : {0, kCPRPathWindows}) {
        p.aiLooseXLo[k] = p.aiLooseYLo[k] = openLo;
        p.aiLooseXHi[k] = p.aiLooseYHi[k] = openHi;
    }
    const int last = kCPRPathWindows;
    p.aiTightXLo[last] = p.aiTightXHi[last] = p.aiTightYLo[last] = p.aiTightYHi[last] = closed;
}

}  // namespace

void CPRFillPaths(CPRTemplate& t, const int8_t (*centres)[2])
{
    int upright[kCPRPathWindows][2], turned[kCPRPathWindows][2];
    for (int k = 0; k < kCPRPathWindows; ++k) {
        upright[k][0] = centres[k][0];
        upright[k][1] = centres[k][1];
        // A half turn on coordinates 0..99 mirrors both axes: centre (30, 80) becomes (69, 19).
        turned[k][0] = 99 - centres[k][0];
        turned[k][1] = 99 - centres[k][1];
    }
    FillPath(t.aPath[0], upright, -1, 101, -1);
    FillPath(t.aPath[1], turned, -2, 100, 100);
}

long CPRBuildTemplateDb(CPRTemplate** db)
{
    *db = static_cast<CPRTemplate*>(
        AllocateMemoryInternal(nullptr, sizeof(CPRTemplate) * kCPRTemplateCount, 0x40));
    if (!*db) {
        MDBG(0x80000001, "", "", "[%s:%d] Allocate memory failed.\n", "AOContourPositionRecognition", 78);
        return -4001;
    }
    // Without this the block would belong to the current export call, and a failure of that call
    // would free it while g_db still pointed there.
    KeepAcrossCalls(*db);  // built once for the process
    for (int i = 0; i < kCPRTemplateCount; ++i) {
        const CPRTemplateSource& src = CPRTemplateSourceAt(i);
        CPRTemplate& t = (*db)[i];
        t.iWeight = src.weight;
        // Copies at most 19 characters; the terminator is the last byte, still zero from the
        // zero-filled allocation (flag 0x40).
        std::strncpy(t.szName, src.name, sizeof t.szName - 1);
        if (src.centres) CPRFillPaths(t, src.centres);
    }
    return 0;
}

CPRTemplate* CPRTemplateDb(int mode)
{
    if (mode == 0) {
        if (g_busy || g_db) return g_db;
        g_busy = 1;
        // The result code is not needed here: a failed build leaves g_db null, so the caller gets
        // null and the next mode 0 call tries again.
        CPRBuildTemplateDb(&g_db);
        --g_busy;
        return g_db;
    }
    if (mode == 1) {
        if (g_busy || !g_db) return g_busy ? g_db : nullptr;
        g_busy = 1;
        // Matches the AllocateMemoryInternal call of the build, so application allocator functions
        // play no part.
        FreeMemoryInternal(g_db);
        g_db = nullptr;
        --g_busy;
        return nullptr;
    }
    return g_db;
}
