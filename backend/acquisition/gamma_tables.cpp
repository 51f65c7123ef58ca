// Gamma tables of a job (see gamma_tables.h).
#include "backend/acquisition/gamma_tables.h"

#include <cmath>
#include <cstring>

#include "backend/acquisition/min_max.h"
#include "backend/backend_globals.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr int kLinearGamma = 100;
constexpr int kDefaultGamma = 180;

// The front end's entries are full SANE_Int values; clamping before the narrowing makes 256 read
// as 255 instead of wrapping to 0.
uint8_t Clamp255(SANE_Int v) { return static_cast<uint8_t>(int_min(255, int_max(0, v))); }

}  // namespace

// The stages run in place, each reading the levels the one before left in T: identity, contrast,
// brightness, gamma.
void BuildGammaTable(int T[256], int b, int c, int g)
{
    for (int i = 0; i < 256; ++i)
        T[i] = i;
    // Steepens the curve about the middle. The limit of 127 keeps the divisor 255 - 2 * c at 1 or
    // more. With c = 27, entries 0 to 26 are 0, entry 227 is 200 * 255 / 201 = 253, and entries
    // from 228 on are 255.
    if (c > 0 && c < 128) {
        for (int i = 0; i < c; ++i)
            T[i] = 0;
        for (int k = 0; k <= 254 - 2 * c; ++k)
            T[c + k] = k * 255 / (255 - 2 * c);
        for (int i = 255 - c; i < 256; ++i)
            T[i] = 255;
    } else if (c >= 128) {
        for (int i = 0; i < 256; ++i)
            T[i] = i < c ? 0 : 255;
    } else if (c < 0) {
        // Compresses 0..255 into -c .. 255 + c.
        for (int i = 0; i < 256; ++i)
            T[i] = T[i] * (255 + 2 * c) / 255 - c;
    }
    if (b != 0)
        for (int i = 0; i < 256; ++i)
            T[i] = int_min(255, int_max(0, b + T[i]));
    // Must return before the exponent below divides by g.
    if (g == 0) {
        std::memset(T, 0, 256 * sizeof T[0]);
        return;
    }
    // Gamma 180 gives an exponent of about 0.556, which lifts level 64 to 118; 100 gives 1 and
    // leaves the levels as they are.
    const float exponent = 100.0f / static_cast<float>(g);
    for (int i = 0; i < 256; ++i) {
        const float x = static_cast<float>(T[i]) / 255.0f;
        T[i] = static_cast<int>(std::pow(static_cast<double>(x), static_cast<double>(exponent)) *
                                    255 + 0.5);
    }
}

void BuildAPIGammaTable(uint8_t out[256], bool useDefaults, const SANE_Int intensity[256],
                        const SANE_Int channel[256], int b, int c)
{
    int U[256], D[256], BC[256];
    // Channel tables win over the intensity table when both flags are set.
    if (g_bAPSetRGBGamma)
        for (int i = 0; i < 256; ++i)
            U[i] = Clamp255(channel[i]);
    else if (g_bAPSetGamma)
        for (int i = 0; i < 256; ++i)
            U[i] = Clamp255(intensity[i]);
    else
        BuildGammaTable(U, 0, 0, kLinearGamma);
    BuildGammaTable(D, 0, 0, useDefaults ? kDefaultGamma : kLinearGamma);
    BuildGammaTable(BC, b, c, kLinearGamma);
    for (int i = 0; i < 256; ++i) {
        // The brightness and contrast curve acts first and the front end's table last; each result
        // is the next table's index, so it must lie in 0..255.
        out[i] = static_cast<uint8_t>(U[D[BC[i]]]);
        if (sanei_debug_pelvox_adv >= 255)
            DBG(255, "gamma_out[%d] = %d\n", i, out[i]);
    }
}

void BuildJobGammaTables(Qorvane_Scanner* s, uint8_t sent[4][256])
{
    // The option is 16.16 fixed point in percent: 100 becomes 127, and 50 becomes 63 because the
    // cast drops the fraction.
    const int b = static_cast<int>(s->val[OPT_BRIGHTNESS].w / 65536.0 * 127 / 100);
    const int c = static_cast<int>(s->val[OPT_CONTRAST].w / 65536.0 * 127 / 100);
    DBG(3, "g_bAPSetGamma = %d, g_bAPSetRGBGamma = %d\n", g_bAPSetGamma, g_bAPSetRGBGamma);
    const bool useDefaults = !g_bAPSetGamma && !g_bAPSetRGBGamma;
    if (sanei_debug_pelvox_adv >= 255)
        for (int i = 0; i < 256; ++i)
            DBG(255, "AP Set Gamma [%d] = %d, R = %d, G = %d, B = %d\n", i, s->gamma_table[0][i],
                s->gamma_table[1][i], s->gamma_table[2][i], s->gamma_table[3][i]);
    std::memset(s->GammaTable_bak, 0, sizeof s->GammaTable_bak);
    for (int k = 0; k < 4; ++k)
        BuildAPIGammaTable(s->GammaTable_bak[k], useDefaults, s->gamma_table[0],
                           s->gamma_table[k], b, c);
    // Copied before the lineart override, so GammaTable_bak keeps the real curves even when the
    // identity is sent.
    std::memcpy(sent, s->GammaTable_bak, sizeof s->GammaTable_bak);
    if (s->c_mode == QV_THRESHOLDED)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 256; ++i)
                sent[k][i] = static_cast<uint8_t>(i);
}
