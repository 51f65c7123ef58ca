// Set-up of the drop and keep rules.
#include "imagelib/colour/drop_keep_rules.h"

// Prepares the colour rules: the hue window around a chosen colour and the background table. Hue
// 10 with tolerance 20 gives the window 350 to 390, where hue 5 is tested as 365.
ColourChoice::ColourChoice(uint8_t filter_, uint8_t dropThreshold_, uint8_t r, uint8_t g, uint8_t b,
                           uint8_t tolerance_)
    : filter(filter_), dropThreshold(dropThreshold_), chosen(RgbToHsv(r, g, b)), tolerance(tolerance_),
      primary(-1)
{
    low = chosen.h - tolerance;
    high = chosen.h + tolerance;
    if (chosen.h < tolerance) low += 360, high += 360;
    // Hue 360 is red as well.
    if (chosen.s == 100 && chosen.v == 100 && tolerance == 0 && chosen.h % 120 == 0) primary = (chosen.h % 360) / 120;
}

// Level 0 never divides, as no i lies below it.
void BuildBackgroundTable(uint8_t (&table)[256], uint8_t level)
{
    for (int i = 0; i < 256; ++i) table[i] = i < level ? uint8_t(i * 255 / level) : 255;
}
