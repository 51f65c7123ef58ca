// The shape classifier's glyph templates and its five script models (ideographs, kana,
// Hangul, Latin letters, digits), each with one template table per hole count.
#pragma once
#include <cstdint>

struct AOShapeTemplate {
    char szLabel[16];
    uint32_t uiCode;
    int32_t iHoles;
    int32_t aiFeature[16];  // frequency descriptors of the radius signal, [0] = 10000
    double dFeatureNorm2;
    double dProjLimit;
    uint32_t uiL1Limit;
    int32_t iMinRatio, iMaxRatio;  // width / height x 10000 along the start direction
    uint8_t aucRadius[128];        // radius signal from the start point, largest 128
    int8_t acTurn[64];             // turning signature from the start point
    int32_t iTurnLimit;
    uint8_t ucStartFlag;  // 1: the start point lies straight up from the centre, else down
};

constexpr int kAOHoleTables = 12;
constexpr int kAOHitLimit = 20;

struct AOScriptModel {
    const AOShapeTemplate* apTable[kAOHoleTables];
    int32_t aiTableSize[kAOHoleTables];
    // Run state, cleared at the start of every run.
    int32_t iHitCount;
    int32_t iHitRead;
    uint32_t auiHitCode[kAOHitLimit];
    char aszHitLabel[kAOHitLimit][16];
    int32_t aiHitAngle[kAOHitLimit];
};

constexpr int kAOScriptModels = 5;
constexpr int kAOLatinModel = 3;

// The library's models, tables pointing into the generated template data.
AOScriptModel* AOModels();

// The generated templates, models one after another, each model's tables by hole count.
extern const AOShapeTemplate kAOShapeTemplates[];
extern const int32_t kAOShapeTableSizes[kAOScriptModels][kAOHoleTables];
