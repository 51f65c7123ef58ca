// A 5 x 7 dot font stretched to 12 cell rows (rows 2..13 of a 20-row cell), each
// character in columns 1..5 of an 8-column cell, the word Patch from column 2.
#include "imagelib/cleanup/patch_code_glyphs.h"

#include <cstdint>

namespace {

// One character as seven rows of five dots.
struct Glyph {
    char ch;
    uint8_t rows[7];  // bit 4 is the leftmost dot
};

// Holds just the characters the two label lines use. A new letter in either text needs an entry
// here, or it is drawn as blank.
constexpr Glyph kFont[] = {
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'t', {0b01000, 0b01000, 0b11100, 0b01000, 0b01000, 0b01001, 0b00110}},
    {'c', {0b00000, 0b00000, 0b01110, 0b10000, 0b10000, 0b10001, 0b01110}},
    {'h', {0b10000, 0b10000, 0b10110, 0b11001, 0b10001, 0b10001, 0b10001}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'E', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b11111}},
    {'A', {0b01110, 0b10001, 0b10001, 0b11111, 0b10001, 0b10001, 0b10001}},
    {'R', {0b11110, 0b10001, 0b10001, 0b11110, 0b10100, 0b10010, 0b10001}},
    {'T', {0b11111, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100, 0b00100}},
    {'O', {0b01110, 0b10001, 0b10001, 0b10001, 0b10001, 0b10001, 0b01110}},
    {'G', {0b01110, 0b10001, 0b10000, 0b10111, 0b10001, 0b10001, 0b01111}},
};

// pcrLabelInk has the letter count 5 written into its bounds check, so a change of length must be
// made there too.
constexpr char kWord[] = "Patch";
constexpr char kNotice[] = "SEPARATOR PAGE";  // 14 cells of 8 columns
constexpr int kInkTop = 2;
constexpr int kInkRows = 12;
constexpr int kDotColumns = 5;

// Ink of character ch at (row, column) of a cell whose dots begin at firstColumn.
bool glyphInk(char ch, int row, int column)
{
    // Callers may pass a column of -1 or beyond the dots for the spacing around a character; such
    // cells are blank.
    if (row < kInkTop || row >= kInkTop + kInkRows || column < 0 || column >= kDotColumns)
        return false;
    // Spreads 7 dot rows over 12 cell rows: dot rows 3 and 6 fill one cell row each and the others
    // two. Cell row 8, for example, is 6 * 7 / 12 = 3.
    const int dotRow = (row - kInkTop) * 7 / kInkRows;
    for (const Glyph& g : kFont)
        if (g.ch == ch) return (g.rows[dotRow] >> (kDotColumns - 1 - column)) & 1u;
    // The space in the notice has no glyph and ends here, which gives its empty cell.
    return false;
}

}  // namespace

bool pcrLabelInk(int number, int row, int column)
{
    if (column < kLabelWordColumns) {
        const int letter = (column - 2) / kLabelDigitColumns;
        // Columns 0 and 1 need their own test, because (column - 2) / 8 truncates to letter 0 for
        // them. Columns 42 to 55 fall past the last letter and stay blank.
        if (column < 2 || letter >= 5) return false;
        return glyphInk(kWord[letter], row, (column - 2) % kLabelDigitColumns);
    }
    // From here columns count from the first digit cell.
    column -= kLabelWordColumns;
    const int cell = column / kLabelDigitColumns;
    char digit;
    // Sheet 10 puts '1' in cell 0 and '0' in cell 1; a single-digit number leaves cell 1 without a
    // character.
    if (number >= 10)
        digit = cell == 0 ? char('0' + number / 10) : cell == 1 ? char('0' + number % 10) : 0;
    else
        digit = cell == 0 ? char('0' + number) : 0;
    // The subtraction leaves the first column of a cell blank, puts the dots in columns 1 to 5 and
    // leaves 6 and 7 as spacing.
    return digit && glyphInk(digit, row, column % kLabelDigitColumns - 1);
}

bool pcrNoticeInk(int row, int column)
{
    // Guards the index into kNotice, so kNoticeColumns must stay at 8 times the length of the
    // text.
    if (column < 0 || column >= kNoticeColumns) return false;
    // Column 9 falls in cell 1, the letter E, at dot column 0.
    return glyphInk(kNotice[column / kLabelDigitColumns], row, column % kLabelDigitColumns - 1);
}
