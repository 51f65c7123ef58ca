// The two label lines of a patch-code sheet on a 100-dpi grid of cells: line 1 holds
// the word Patch (columns 0..55) and the sheet number (one or two 8-column digits),
// line 2 a fixed notice of 112 columns. Both lines are 20 cell rows tall.
#pragma once

constexpr int kLabelRows = 20;
constexpr int kLabelWordColumns = 56;
constexpr int kLabelDigitColumns = 8;
constexpr int kNoticeColumns = 112;

// True when the cell of line 1 for sheet number 1..10 is ink.
bool pcrLabelInk(int number, int row, int column);
// True when the cell of the notice line is ink.
bool pcrNoticeInk(int row, int column);
