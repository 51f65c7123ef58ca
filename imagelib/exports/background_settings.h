// The background engine's settings that BackgroundProcess derives from
// OutImage.BackgroundSmooth (removal kind and document type) and the sensitivity.
#pragma once

#include <cstdint>

struct BackgroundSettings {
    int64_t mode, removeAll, padWithBackground, disableHatchRemoval, performanceMode;
    uint8_t foreground, background;
};

BackgroundSettings DeriveBackgroundSettings(uint8_t smooth, uint8_t sensitivity);
