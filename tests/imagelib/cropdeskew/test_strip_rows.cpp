// The rows a side holds between strips: what their int32_t fields cannot hold is refused,
// and a page that ended leaves its block for the next page.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/strip_rows.h"

namespace {

constexpr CdcStripLayout kColour{4, 3, 200};

std::vector<uint8_t> Rows(int lines, uint8_t first)
{
    std::vector<uint8_t> rows(size_t(lines) * 12);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(first + i);
    return rows;
}

std::vector<uint8_t> Pending(const CdcStripRows& held)
{
    const CdcStripRowsView v = cdcPendingStripRows(held);
    return v.rows ? std::vector<uint8_t>(v.rows, v.rows + size_t(v.lines) * size_t(v.step)) : std::vector<uint8_t>{};
}

// A row of more bytes than int32_t counts, or a negative count, is refused with the rows
// held as they were. The faults: the row's bytes overflowed an int32_t, and a negative
// count appended nothing and answered success.
TEST(StripRows, RefusesWhatItsFieldsDoNotHold)
{
    struct Case {
        const char* what;
        CdcStripLayout layout;
        int32_t lines;
    };
    const Case cases[] = {
        {"a colour row of 2^31 bytes", {INT32_MAX / 3 + 1, 3, 200}, 1},
        {"a gray row of INT32_MAX pixels in two channels", {INT32_MAX, 2, 200}, 1},
        {"a negative count", kColour, -1},
        {"the least negative count", kColour, INT32_MIN},
    };
    const std::vector<uint8_t> given = Rows(2, 1);
    for (const Case& c : cases) {
        CdcStripRows held;
        ASSERT_EQ(cdcAppendStripRows(held, kColour, given.data(), 12, 2), kCdcOk);
        EXPECT_EQ(cdcAppendStripRows(held, c.layout, given.data(), 12, c.lines), kCdcWrongParameters) << c.what;
        EXPECT_TRUE(Pending(held) == given) << c.what << ": the rows held changed";
        cdcDropStripRows(held);
    }
}

// The next page after one that ended fills the same block from its first row: nothing
// of the ended page is handed out again, and the block does not grow page by page. The
// fault: the ended page's rows stayed counted, so each page moved to a larger block.
TEST(StripRows, EndedPageLeavesItsBlockToTheNext)
{
    CdcStripRows held;
    const std::vector<uint8_t> first = Rows(100, 1), second = Rows(100, 7);
    ASSERT_EQ(cdcAppendStripRows(held, kColour, first.data(), 12, 100), kCdcOk);
    const uint8_t* block = held.pRows;
    const int32_t capacity = held.nCapacity;
    for (int page = 0; page < 3; ++page) {
        cdcEndStripPage(held);
        EXPECT_TRUE(Pending(held).empty()) << "page " << page << ": rows of the ended page still held";
        ASSERT_EQ(cdcAppendStripRows(held, kColour, second.data(), 12, 100), kCdcOk);
        EXPECT_TRUE(Pending(held) == second) << "page " << page;
        EXPECT_EQ(held.pRows, block) << "page " << page << " moved the rows to another block";
        EXPECT_EQ(held.nCapacity, capacity) << "page " << page;
    }
    cdcDropStripRows(held);
}

}  // namespace
