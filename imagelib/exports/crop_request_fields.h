// The arguments that the strip-wise crop exports and the two-side merge derive alike
// from NIDATA: the scanner ids, the backing, the switches of OutImage.EdgeCleanup, the
// crop and fill lengths at 300 dpi, the output layout and the orientation detection.
#pragma once

#include <cstdint>
#include <optional>

#include "imagelib/exports/crop_scanner_settings.h"
#include "veltro/nidata.h"

// The engines measure every length in pixels at this resolution.
constexpr int64_t kCropResolutionUnit = 300;

struct ScannerIds {
    uint16_t vid = 0, pid = 0;
};
// Model characters 0-3 hold the product id and 4-7 the vendor id in hex; any other
// character adds nothing.
ScannerIds ScannerIdsOf(const char (&model)[24]);

struct BackingChoice {
    int32_t enable = 0, colour = 0;
};
// A backing level of 23 or less is a known dark backing; an override from the scanner's
// keys replaces it.
BackingChoice BackingOf(const NIInImage& in, const std::optional<uint8_t>& keyOverride);

struct FillColour {
    uint8_t r = 255, g = 255, b = 255;
};
// The strip crop: the gray level three times for 8 bits, else the colour levels.
FillColour StripFillColourOf(const NIDATA& ni);
// The merge: the level of the page's own kind (1, 8 or 24 bits), white otherwise.
FillColour MergeFillColourOf(const NIDATA& ni);

struct EdgeCleanupSwitches {
    int32_t erodeDarkBorder = 0, setPaddedColor = 1, detectDocType = 0;
};
// From OutImage.EdgeCleanup; the scanner's "ErodeDarkBorder" key replaces the erosion
// bit on the calls that read it.
EdgeCleanupSwitches EdgeCleanupSwitchesOf(uint8_t edgeCleanup, const std::optional<int32_t>& erodeKey);

// A length at res dpi as pixels at 300 dpi, rounded half away from zero; 0 when res is 0.
int64_t LengthAt300Dpi(int64_t length, uint16_t res);
// The cached extra crop plus OutImage.AdjCrop.
SideLengths ExtraCropOf(const SideLengths& cached, const NIDATA& ni);
// OutImage.Edge when any of it is set, else the cached edge fill.
SideLengths EdgeFillOf(const SideLengths& cached, const NIDATA& ni);

struct OutputLayout {
    int64_t bits = 0, channelSeq = 0;
};
// The output's bits and channel sequence; OutImage.OutMode takes the scan mode when 0.
// Bits 0 for a page deeper than 8 bits whose ScanMode names no colour layout: the
// exports refuse it as a bad scan mode.
OutputLayout OutputLayoutOf(NIDATA& ni);

// The kind of a debug dump of an output of these bits (0: not dumped).
uint32_t DumpKindOf(int64_t bits);

// Debug dump <prefix>_<page>_<what>.tif of lines of the source's layout.
void DumpSourceLines(const char* prefix, const char* what, const void* image, const NIInImage& in, int64_t lines);

// The source as the engines take it: advanced to the region's first pixel, with the
// stride and channel sequence of the plain rule.
struct SourceRegion {
    const uint8_t* pixels = nullptr;
    int64_t bytesPerLine = 0, channelSeq = 0;
};
SourceRegion SourceRegionOf(const void* pSrc, const NIInImage& in);

// The page's orientation in whole degrees below 360 from the DetectAngle hook; nothing
// when no hook is installed or it fails. caller names the export in the log lines.
std::optional<int32_t> DetectOrientationDegrees(const void* pSrc, const NIDATA& ni, const char* caller);
