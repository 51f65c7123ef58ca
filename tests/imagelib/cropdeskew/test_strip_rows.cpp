// The rows a side holds between strips: a page that ended leaves its block for the next
// page.
#include <gtest/gtest.h>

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
