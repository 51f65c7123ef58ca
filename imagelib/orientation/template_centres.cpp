// Names, weights and upright outline chains of the contour-position templates. Three chains
// are written here; the others come from the glyph generator (template_chain_data.cpp).
#include <array>

#include "imagelib/orientation/template_db.h"

namespace {

// Points run clockwise with y growing downward, within 0 to 99 on both axes. The last point
// repeats the first, which closes the chain. Neighbours along the straight base are 28 apart.
const int8_t kArial2Centres[kCPRPathWindows][2] = {
    {38, 0}, {66, 1}, {93, 15}, {90, 42}, {66, 60}, {38, 77}, {37, 87}, {65, 87}, {93, 87}, {89, 99}, {61, 99},
    {33, 99}, {5, 99}, {9, 80}, {36, 62}, {64, 46}, {76, 21}, {50, 10}, {23, 19}, {2, 25}, {38, 0}};
// Starts at the apex, runs down the right leg and returns under the crossbar; the enclosed hole
// has no points.
const int8_t kArialACentres[kCPRPathWindows][2] = {
    {43, 0}, {58, 4}, {66, 22}, {73, 38}, {79, 55}, {86, 70}, {94, 86}, {94, 99}, {82, 89}, {75, 72}, {58, 68},
    {40, 68}, {23, 72}, {16, 89}, {4, 99}, {4, 85}, {12, 69}, {19, 54}, {25, 37}, {33, 21}, {43, 0}};
// Only the outer outline is followed, with steps of 18 along the straight edges.
const int8_t kMicr8Centres[kCPRPathWindows][2] = {
    {15, 0}, {33, 0}, {51, 0}, {69, 0}, {85, 5}, {85, 23}, {85, 41}, {97, 52}, {99, 69}, {99, 87}, {90, 99},
    {72, 99}, {54, 99}, {36, 99}, {18, 99}, {0, 97}, {0, 79}, {0, 61}, {9, 49}, {13, 31}, {15, 0}};

// The row number is the template index, and the same index selects the entry in
// kCPRGeneratedCentres. Reordering or inserting rows therefore needs the same change there. A null
// chain means that the generated one is used: row 1 takes entry 1, while rows 0, 17 and 19 keep
// the chains above.
const CPRTemplateSource kSources[kCPRTemplateCount] = {
    {"NUM_2_ARIAL", 15, kArial2Centres}, {"NUM_3_ARIAL", 15, nullptr}, {"NUM_4_ARIAL", 20, nullptr},
    {"NUM_5_ARIAL", 5, nullptr}, {"NUM_7_ARIAL", 5, nullptr},
    {"NUM_2_TIMESNEWROMAN", 15, nullptr}, {"NUM_3_TIMESNEWROMAN", 15, nullptr},
    {"NUM_4_TIMESNEWROMAN", 20, nullptr}, {"NUM_5_TIMESNEWROMAN", 5, nullptr},
    {"NUM_7_TIMESNEWROMAN", 5, nullptr},
    {"NUM_1_MICR", 10, nullptr}, {"NUM_2_MICR", 0, nullptr}, {"NUM_3_MICR", 15, nullptr},
    {"NUM_4_MICR", 15, nullptr}, {"NUM_5_MICR", 0, nullptr}, {"NUM_6_MICR", 10, nullptr},
    {"NUM_7_MICR", 20, nullptr}, {"NUM_8_MICR", 0, kMicr8Centres}, {"NUM_9_MICR", 10, nullptr},
    {"ENG_A_ARIAL", 15, kArialACentres}, {"ENG_C_ARIAL", 15, nullptr}, {"ENG_E_ARIAL", 0, nullptr},
    {"ENG_F_ARIAL", 15, nullptr}, {"ENG_G_ARIAL", 15, nullptr}, {"ENG_J_ARIAL", 0, nullptr},
    {"ENG_K_ARIAL", 0, nullptr}, {"ENG_L_ARIAL", 5, nullptr}, {"ENG_M_ARIAL", 15, nullptr},
    {"ENG_R_ARIAL", 15, nullptr}, {"ENG_T_ARIAL", 5, nullptr}, {"ENG_W_ARIAL", 15, nullptr},
    {"ENG_A_TIMESNEWROMAN", 15, nullptr}, {"ENG_C_TIMESNEWROMAN", 15, nullptr},
    {"ENG_E_TIMESNEWROMAN", 10, nullptr}, {"ENG_F_TIMESNEWROMAN", 15, nullptr},
    {"ENG_G_TIMESNEWROMAN", 15, nullptr}, {"ENG_J_TIMESNEWROMAN", 15, nullptr},
    {"ENG_K_TIMESNEWROMAN", 0, nullptr}, {"ENG_L_TIMESNEWROMAN", 5, nullptr},
    {"ENG_M_TIMESNEWROMAN", 15, nullptr}, {"ENG_R_TIMESNEWROMAN", 15, nullptr},
    {"ENG_T_TIMESNEWROMAN", 5, nullptr}, {"ENG_W_TIMESNEWROMAN", 15, nullptr},
    {"ENG_a_ARIAL", 15, nullptr}, {"ENG_e_ARIAL", 10, nullptr}, {"ENG_f_ARIAL", 15, nullptr},
    {"ENG_h_ARIAL", 15, nullptr}, {"ENG_k_ARIAL", 15, nullptr}, {"ENG_m_ARIAL", 15, nullptr},
    {"ENG_r_ARIAL", 15, nullptr}, {"ENG_t_ARIAL", 15, nullptr}, {"ENG_y_ARIAL", 15, nullptr},
    {"ENG_a_TIMESNEWROMAN", 15, nullptr}, {"ENG_e_TIMESNEWROMAN", 10, nullptr},
    {"ENG_f_TIMESNEWROMAN", 15, nullptr}, {"ENG_h_TIMESNEWROMAN", 15, nullptr},
    {"ENG_k_TIMESNEWROMAN", 15, nullptr}, {"ENG_m_TIMESNEWROMAN", 15, nullptr},
    {"ENG_r_TIMESNEWROMAN", 15, nullptr}, {"ENG_t_TIMESNEWROMAN", 15, nullptr},
    {"ENG_y_TIMESNEWROMAN", 15, nullptr},
};

}  // namespace

// The index must lie in 0 to kCPRTemplateCount - 1, as it is not checked. The reference stays
// valid until the program's static objects are destroyed.
const CPRTemplateSource& CPRTemplateSourceAt(int index)
{
    // The merged table is built on the first call and is constant afterwards; the language
    // guarantees a single initialisation even when threads race for it.
    static const std::array<CPRTemplateSource, kCPRTemplateCount> all = [] {
        std::array<CPRTemplateSource, kCPRTemplateCount> a;
        for (int i = 0; i < kCPRTemplateCount; ++i) {
            a[i] = kSources[i];
            // Only rows without a chain are filled in, so a chain written here wins over a
            // generated one.
            if (!a[i].centres) a[i].centres = kCPRGeneratedCentres[i];
        }
        return a;
    }();
    return all[index];
}
