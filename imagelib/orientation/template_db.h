// The contour-position template database: 61 glyph templates, each with the window path of
// the glyph upright and turned by 180 degrees on the 100 x 100 outline grid.
#pragma once
#include <cstdint>

constexpr int kCPRTemplateCount = 61;
constexpr int kCPRPathWindows = 21;  // windows 0..20; index 21 closes the path
constexpr int kCPRPathLength = 22;

struct CPRPath {
    int32_t aiTightXLo[kCPRPathLength], aiTightXHi[kCPRPathLength];
    int32_t aiTightYLo[kCPRPathLength], aiTightYHi[kCPRPathLength];
    int32_t aiLooseXLo[kCPRPathLength], aiLooseXHi[kCPRPathLength];
    int32_t aiLooseYLo[kCPRPathLength], aiLooseYHi[kCPRPathLength];
};

struct CPRTemplate {
    int32_t iWeight;
    char szName[20];
    int32_t aiReserved[8];
    CPRPath aPath[4];
};
static_assert(sizeof(CPRTemplate) == 2872, "template record layout");

// Template indices by glyph and font, in block order.
enum CPRTemplateIndex : int {
    kArial2 = 0, kArial3, kArial4, kArial5, kArial7,
    kTimes2, kTimes3, kTimes4, kTimes5, kTimes7,
    kMicr1, kMicr2, kMicr3, kMicr4, kMicr5, kMicr6, kMicr7, kMicr8, kMicr9,
    kArialA, kArialC, kArialE, kArialF, kArialG, kArialJ, kArialK, kArialL, kArialM, kArialR,
    kArialT, kArialW,
    kTimesA, kTimesC, kTimesE, kTimesF, kTimesG, kTimesJ, kTimesK, kTimesL, kTimesM, kTimesR,
    kTimesT, kTimesW,
    kArial_a, kArial_e, kArial_f, kArial_h, kArial_k, kArial_m, kArial_r, kArial_t, kArial_y,
    kTimes_a, kTimes_e, kTimes_f, kTimes_h, kTimes_k, kTimes_m, kTimes_r, kTimes_t, kTimes_y,
};

// Name, weight and upright window centres of one template.
struct CPRTemplateSource {
    const char* name;
    int32_t weight;
    const int8_t (*centres)[2];
};
const CPRTemplateSource& CPRTemplateSourceAt(int index);

// The chains made by the glyph generator, by template index (zero where written by hand).
extern const int8_t kCPRGeneratedCentres[kCPRTemplateCount][kCPRPathWindows][2];

// Fills both paths of one template from its 21 upright centres.
void CPRFillPaths(CPRTemplate& t, const int8_t (*centres)[2]);

// Allocates and fills the block (stored through db at once, also when null): 0 or -4001.
long CPRBuildTemplateDb(CPRTemplate** db);

// Mode 0: the database, built on first use; mode 1: release it, returns null; other modes:
// the current pointer.
CPRTemplate* CPRTemplateDb(int mode);
