// Per-scanner settings of the strip-wise crop exports and of the two-side merge, read
// from the scanner's keys of Veltro.ini on a reload and cached between reloads. Lengths
// are pixels at 300 dpi.
#pragma once

#include <cstdint>
#include <optional>

struct SideLengths {
    int64_t top = 0, bottom = 0, left = 0, right = 0;
};

struct BackgroundSteps {
    int32_t lum = 0, lumV = 0, blackLum = 0, blackLumV = 0, chr = 0;
};

struct CropScannerSettings {
    int32_t adaptiveMode = 0;  // always 0
    int32_t keepShadow = 0;
    int32_t switchBackground = 0;
    int32_t pageMode = 0;
    int32_t useBackgroundLum = 0;
    int32_t useBackgroundChr = 1;
    int32_t fillBadPixels = 1;
    SideLengths extraCrop, shadowFront, shadowRear, edgeFill;
    int64_t sideRangeFront = 0, sideRangeRear = 0;
    BackgroundSteps steps;
    int32_t badPixelAdaptive[2] = {};  // front, rear
    uint8_t badPixelThreshold[2] = {};
};

// What a reload takes from the file for that call only, not kept in the cache.
struct ReloadOverrides {
    std::optional<uint8_t> backgroundColour;  // a known dark backing, 0 to 23
    std::optional<int32_t> erodeDarkBorder;
};

struct LoadedCropSettings {
    CropScannerSettings settings;
    ReloadOverrides overrides;
};

// The merge reads neither "KeepShadow", "PageMode" nor "UseBackgroundChr": it works on
// whole pages without shadows and keeps the defaults of the others.
enum class CropSettingsUse { StripCrop, Merge };

// Every member at its default, then each key present in the scanner's section (model
// is NIDATA.Model) overrides it.
LoadedCropSettings LoadCropScannerSettings(const char (&model)[24], CropSettingsUse use);

// Hands the backing steps and the bad-pixel settings of both sides to the crop engine.
void ApplyCropScannerSettings(const CropScannerSettings& settings);

// What a crop export keeps between calls: the library life it read the carrier-sheet
// type in, and its cached settings. Callers serialise their calls.
struct CropExportMemory {
    uint64_t sheetTypeLife = 0;
    CropScannerSettings settings;
};

// A reload: the settings loaded into *cache and handed to the engine; the overrides of
// this call come back. The file is read again only when it changed (its stamp, or a
// change too recent to tell), when another model or use asks, or in a new library life:
// the strips of a job's first sheet, each a reloading call, read it once.
ReloadOverrides ReloadCropScannerSettings(const char (&model)[24], CropSettingsUse use, CropScannerSettings* cache);

// Hands the scanner's carrier-sheet type (product value "M2SSHEETTYPE", 0 when it
// cannot be read) to the carrier-sheet layer, once in each library life; *life
// remembers the life it was read in.
void ReadCarrierSheetTypeOnce(const char (&model)[24], uint64_t* life);

// Whether a call starts its side as the first document of a job: the job's first sheet,
// a library not initialised, or a side the crop engine's records (set 0 plain, 1 carrier
// sheet) were reset for since it last began one, as in a library just opened. A
// reloading call reloads the settings too.
bool StartsAsFirstDocument(bool firstSheet, int32_t recordSet, int32_t isRear);
