// Colour-drop gamma curves of the models that lighten a dropped colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "driver/device/models/colour_drop_gamma.h"
#include "tests/driver/device/model_fixture.h"

namespace {

// Checks how a scanner model rewrites a gamma table for a dropped colour, entry by entry against a
// ramp computed here. The case rows say which model, mode and filter get which ramp; Adjusted
// builds the model and a request from a row and returns the table after one adjustment. Curve
// cases start from an identity table, so an entry's index is also the value the curve finds there.
// The last test calls MakeSpecialGamma directly.
std::vector<BYTE> IdentityTable(DWORD dwEntryBytes)
{
    std::vector<BYTE> table(256 * dwEntryBytes);
    for (DWORD k = 0; k < 256; ++k)
        for (DWORD b = 0; b < dwEntryBytes; ++b) table[k * dwEntryBytes + b] = static_cast<BYTE>(k);
    return table;
}

// The ramp of the models: 255 k / white below the white point, 255 from it, plus the
// offset, clamped.
BYTE Ramp(int k, int nOffset, int nWhite)
{
    // Integer division truncates before the offset is added: offset 30 and white 160 give k = 80
    // the value 127 + 30 = 157. From the white point on, a positive offset exceeds 255 and the
    // clamp holds it there.
    const int r = k < nWhite ? 255 * k / nWhite : 255;
    return static_cast<BYTE>(std::clamp(r + nOffset, 0, 255));
}

// Takes the table by value, so a caller can compare the result with its own unchanged copy.
std::vector<BYTE> Adjusted(const char* szClass, DWORD dwMode, BYTE bFilter, std::vector<BYTE> table)
{
    std::unique_ptr<CScanner> scanner = MakeModel(szClass);
    SCANPARAMETER_UNION p = ScanRequest(dwMode, 8, 300, 2480);
    p.V200.ColorFilter = bFilter;
    scanner->AdjustSendingGammaTable(table.data(), 1, static_cast<DWORD>(table.size()), &p);
    return table;
}

struct CurveCase {
    const char* szClass;
    DWORD dwMode;
    BYTE bFilter;
    // Tests check for any negative value, so a curve with a real negative offset can't be written
    // as a row.
    int nOffset;  // -1: table unchanged
    int nWhite;
};

TEST(ColourDropGamma, CurvesByModelModeAndFilter)
{
    const CurveCase cases[] = {
        {"CFoxtrot_TallowindColorDrop", 2, 2, 0, 220},
        {"CFoxtrot_TallowindColorDrop", 0x6000002, 3, 0, 232},
        {"CFoxtrot_TallowindColorDrop", 0, 2, 30, 160},
        {"CFoxtrot_TallowindColorDrop", 5, 3, 30, 168},
        {"CFoxtrot_TallowindColorDrop", 2, 1, -1, 0},
        {"CFoxtrot_TallowindColorDrop", 4, 2, -1, 0},
        {"CFoxtrot", 2, 2, -1, 0},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.szClass << " mode " << c.dwMode << " filter " << int(c.bFilter));
        for (DWORD dwEntryBytes : {1u, 2u}) {
            const std::vector<BYTE> table = Adjusted(c.szClass, c.dwMode, c.bFilter, IdentityTable(dwEntryBytes));
            for (int k = 0; k < 256; ++k) {
                const BYTE expected = c.nOffset < 0 ? k : Ramp(k, c.nOffset, c.nWhite);
                ASSERT_EQ(table[k * dwEntryBytes], expected) << k;
                if (dwEntryBytes == 2) {
                    ASSERT_EQ(table[k * 2 + 1], k) << k;  // the second byte stays
                }
            }
        }
    }
    // Other table sizes are left alone.
    std::vector<BYTE> odd(300, 7);
    // 300 bytes is neither 256 one-byte nor 512 two-byte entries.
    EXPECT_EQ(Adjusted("CFoxtrot_TallowindColorDrop", 2, 2, odd), odd);
}

TEST(ColourDropGamma, IndiaWorksOnTheSecondByte)
{
    const CurveCase cases[] = {
        {"CIndia", 2, 1, 31, 105}, {"CIndia", 2, 2, 21, 71}, {"CIndia", 2, 3, 15, 75},
        {"CIndia", 0, 2, -1, 0},   {"CIndia", 1, 3, -1, 0},  {"CIndia", 4, 1, -1, 0},
        {"CIndia", 2, 0, -1, 0},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.dwMode << " filter " << int(c.bFilter));
        std::vector<BYTE> table = IdentityTable(2);
        // A marker in each first byte makes a curve applied to the wrong byte visible; the second
        // byte keeps k, which is what unchanged rows expect.
        for (int k = 0; k < 256; ++k) table[k * 2] = 0x5A;
        table = Adjusted(c.szClass, c.dwMode, c.bFilter, table);
        for (int k = 0; k < 256; ++k) {
            ASSERT_EQ(table[k * 2], 0x5A) << k;
            ASSERT_EQ(table[k * 2 + 1], c.nOffset < 0 ? k : Ramp(k, c.nOffset, c.nWhite)) << k;
        }
    }
    // A one-byte table is shorter than the 512 bytes the curve works on: left alone.
    const std::vector<BYTE> shortTable = IdentityTable(1);
    EXPECT_EQ(Adjusted("CIndia", 2, 1, shortTable), shortTable);
}

TEST(SpecialGamma, RampLooksUpTheSourceTableAndAppliesTheGamma)
{
    std::vector<BYTE> source(256);
    // The inverted source shows that the ramp value is used as an index: entry 0 reads source[0] =
    // 255, and entry 200, beyond white 128, reads source[255] = 0. An identity source would pass
    // even without the lookup.
    for (int k = 0; k < 256; ++k) source[k] = static_cast<BYTE>(255 - k);
    BYTE result[256];
    MakeSpecialGamma(source.data(), result, 1.0, 0, 0, 128, 0);
    EXPECT_EQ(result[0], 255);
    EXPECT_EQ(result[64], 255 - 127);  // 255 * 64 / 128 = 127
    EXPECT_EQ(result[200], 0);
    // Gamma 2 on an identity source: 255 * sqrt(r / 255) rounded.
    std::vector<BYTE> identity = IdentityTable(1);
    MakeSpecialGamma(identity.data(), result, 2.0, 0, 0, 255, 0);
    EXPECT_EQ(result[64], 128);  // 255 * sqrt(64/255) = 127.75
    EXPECT_EQ(result[255], 255);
}

}  // namespace
