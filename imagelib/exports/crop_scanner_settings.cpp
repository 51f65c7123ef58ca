// Reading the crop and merge settings of one scanner from Veltro.ini, key by key.
#include "imagelib/exports/crop_scanner_settings.h"

#include <cstdio>
#include <cstring>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/ini_file_stamp.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/product_settings.h"
#include "imagelib/services/stream_life.h"

namespace {

// The highest backing level that counts as a known dark backing.
constexpr int32_t kDarkBackingMax = 23;

// Room for the longest side key, "ShadowAdjCropFront_Bottom", and more.
constexpr size_t kSideKeyMax = 48;

// Each reader changes its member only when the key could be read, so a default set beforehand
// survives a missing key. This is how the loader gets its defaults.
class ScannerKeys {
public:
    explicit ScannerKeys(const char (&model)[24]) : section_(ModelNameOf(model)) {}

    std::optional<int32_t> Read(const char* key) const
    {
        int32_t value = 0, len = sizeof(value);
        // Any non-zero result counts as a missing key, whatever the cause.
        if (ReadScannerSettings(kVeltroIniName, section_.text, key, &value, &len, 'i') != 0) return std::nullopt;
        return value;
    }
    void Flag(const char* key, int32_t& member) const
    {
        // Any non-zero value is stored as 1, so -1 in the file also switches the flag on.
        if (auto v = Read(key)) member = *v != 0 ? 1 : 0;
    }
    template <class T>
    void Value(const char* key, T& member) const
    {
        if (auto v = Read(key)) member = T(*v);
    }
    // The keys are put together on the stack: reading the settings allocates nothing.
    void Sides(const char* prefix, SideLengths& sides) const
    {
        // With prefix "ExtraAdjCrop" the first key is "ExtraAdjCrop_Top". Each side is read by
        // itself, so a file may set one and leave the others at their defaults. A prefix too long
        // for the buffer would be cut and ask for a different key.
        const auto side = [&](const char* name, int64_t& member) {
            char key[kSideKeyMax];
            std::snprintf(key, sizeof key, "%s_%s", prefix, name);
            Value(key, member);
        };
        side("Top", sides.top);
        side("Left", sides.left);
        side("Right", sides.right);
        side("Bottom", sides.bottom);
    }
    void Threshold(const char* key, uint8_t& member) const
    {
        // A value out of range becomes 0 instead of wrapping in the cast, where 300 would turn
        // into 44.
        if (auto v = Read(key)) member = (*v >= 0 && *v < 256) ? uint8_t(*v) : 0;
    }

private:
    ModelName section_;
};

}  // namespace

LoadedCropSettings LoadCropScannerSettings(const char (&model)[24], CropSettingsUse use)
{
    const ScannerKeys keys(model);
    const bool strip = use == CropSettingsUse::StripCrop;
    LoadedCropSettings loaded;
    CropScannerSettings& s = loaded.settings;
    if (strip) keys.Flag("KeepShadow", s.keepShadow);
    keys.Flag("SwitchBackground", s.switchBackground);
    if (strip) keys.Flag("PageMode", s.pageMode);
    const auto enable = keys.Read("DoEnableBackgroundColor");
    const auto colour = keys.Read("DoSetBackgroundColor");
    // Both keys must be present and agree: enable 1 with colour 23 sets the override, while enable
    // 1 with colour 24 leaves it empty, and BackingOf then goes by the page's own level.
    if (enable && *enable != 0 && colour && *colour >= 0 && *colour <= kDarkBackingMax)
        loaded.overrides.backgroundColour = uint8_t(*colour);
    keys.Flag("UseBackgroundLum", s.useBackgroundLum);
    if (strip) keys.Flag("UseBackgroundChr", s.useBackgroundChr);
    keys.Flag("FillBadPixels", s.fillBadPixels);
    // Kept as an optional rather than a flag, because EdgeCleanupSwitchesOf must tell a missing
    // key from a 0.
    loaded.overrides.erodeDarkBorder = keys.Read("ErodeDarkBorder");
    keys.Sides("ExtraAdjCrop", s.extraCrop);
    keys.Sides("ShadowAdjCropFront", s.shadowFront);
    keys.Sides("ShadowAdjCropRear", s.shadowRear);
    keys.Sides("EdgeCleanup", s.edgeFill);
    keys.Value("DetectSideRange_F", s.sideRangeFront);
    keys.Value("DetectSideRange_R", s.sideRangeRear);
    keys.Value("BackgroundLumDiffStep", s.steps.lum);
    keys.Value("BackgroundLumVDiffStep", s.steps.lumV);
    keys.Value("BlackBackgroundLumDiffStep", s.steps.blackLum);
    keys.Value("BlackBackgroundLumVDiffStep", s.steps.blackLumV);
    keys.Value("BackgroundChrDiffStep", s.steps.chr);
    keys.Flag("BadPixelsAdaptiveMode_F", s.badPixelAdaptive[0]);
    keys.Flag("BadPixelsAdaptiveMode_R", s.badPixelAdaptive[1]);
    keys.Threshold("BadPixelsSetRegionThr_F", s.badPixelThreshold[0]);
    keys.Threshold("BadPixelsSetRegionThr_R", s.badPixelThreshold[1]);
    return loaded;
}

void ApplyCropScannerSettings(const CropScannerSettings& s)
{
    // The backing steps are the same for both sides; the bad-pixel settings below differ by side,
    // with index 0 the front and 1 the rear.
    for (int32_t side = 0; side < 2; ++side)
        cdcAdjustBgSettings(side, s.steps.lum, s.steps.lumV, s.steps.blackLum, s.steps.blackLumV, s.steps.chr);
    for (int32_t side = 0; side < 2; ++side)
        cdcSetBadPixelsSettings(side, s.badPixelAdaptive[side], s.badPixelThreshold[side]);
}

namespace {

// The settings last read for one use, and what they were read under.
struct ReadSettings {
    // False until the first load, so the initial life, model and stamp are never taken for a real
    // match.
    bool read = false;
    uint64_t life = 0;
    ModelName model{};
    IniFileStamp stamp;
    LoadedCropSettings loaded;
};

// Returns a reference into a static slot, which the next load for the same use overwrites. The
// slots are shared by all threads without a lock, so calls must be serialised.
const LoadedCropSettings& ReadOnChange(const char (&model)[24], CropSettingsUse use)
{
    // One slot for each use: the two load different keys, and alternating strip crops and merges
    // do not push each other's settings out.
    static ReadSettings read[2];
    ReadSettings& r = read[use == CropSettingsUse::Merge ? 1 : 0];
    const ModelName name = ModelNameOf(model);
    // The stamp is taken before the file is read. If the file changes during the load, the older
    // stamp is kept and the next call finds a difference and reads again.
    const IniFileStamp stamp = StampOfIniFile(kVeltroIniName);
    if (!r.read || r.life != LibraryLife() || std::strcmp(r.model.text, name.text) != 0 || r.stamp != stamp ||
        !r.stamp.settled) {
        r.loaded = LoadCropScannerSettings(model, use);
        r.read = true;
        r.life = LibraryLife();
        // Model, life and stamp are stored together with the settings they belong to; updating
        // only some of them would make the test above match the wrong settings.
        r.model = name;
        r.stamp = stamp;
    }
    return r.loaded;
}

}  // namespace

ReloadOverrides ReloadCropScannerSettings(const char (&model)[24], CropSettingsUse use, CropScannerSettings* cache)
{
    // The overrides are remembered along with the settings, so a reload that does not read the
    // file still returns them.
    const LoadedCropSettings& loaded = ReadOnChange(model, use);
    *cache = loaded.settings;
    // Runs on each reload, even when the file was not read again: an unchanged file says nothing
    // about what the engine holds now.
    ApplyCropScannerSettings(*cache);
    return loaded.overrides;
}

void ReadCarrierSheetTypeOnce(const char (&model)[24], uint64_t* life)
{
    if (*life == LibraryLife()) return;
    uint32_t type = 0;
    // A failed read counts as type 0 and the life is still recorded below, so it is not tried
    // again until the library's next life.
    if (ReadProductValue(ModelNameOf(model).text, "M2SSHEETTYPE", &type, 0, sizeof(type)) != 0) type = 0;
    m2sSetCarrierSheetType(1, type);
    *life = LibraryLife();
}

bool StartsAsFirstDocument(bool firstSheet, int32_t recordSet, int32_t isRear)
{
    // The order matters: the engine's record of the side is asked only for a later sheet in an
    // initialised library.
    return firstSheet || GetInitializeStatus() <= 0 || !cdcIsSideStarted(recordSet, isRear);
}
