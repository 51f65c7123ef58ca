// Status lists of the delivery thread.
#include "driver/pipeline/delivery/status_list.h"

#include <cstring>

#include "driver/support/status_codes.h"

namespace {

// The bound itself counts as a plain code: -59999 is listed as it is, while -60000 is looked up in
// the table.
constexpr long long kFirstCombinedCode = -59999;
constexpr int kListEntries = 6;

struct MultipleErrorRow {
    long long llCode;
    // Must not exceed kListEntries: the copy loops trust it, and a larger count would also make
    // nFirst negative.
    int nCount;
    long long llCodes[kListEntries];
};

// Combined codes that the device reports for two events at once.
const MultipleErrorRow MultipleErrorTable[] = {
    {QV_STATUS_EOP_MULTI_FEED, 2, {-MOKU_END_OF_PAGE, -MOKU_MULTI_FEED}},
    {QV_STATUS_EOP_BLANK_PAGE, 2, {-MOKU_END_OF_PAGE, QV_STATUS_BLANK_PAGE}},
    {0, 0, {}},
};

// The scan stops at the row whose code is 0, so that row must stay last; null means the code has
// no row.
const MultipleErrorRow* FindCombined(long long llCode)
{
    for (const MultipleErrorRow* pRow = MultipleErrorTable; pRow->llCode != 0; ++pRow)
        if (pRow->llCode == llCode) return pRow;
    return nullptr;
}

}  // namespace

void AnalyzeStatusToList(long long status, long long message, int blEOP, int blEOF, int blEOS,
                         STATUSLIST_VER200* pList)
{
    // Clears codes left from an earlier use of the list, so places not filled below read 0.
    std::memset(pList, 0, sizeof *pList);
    pList->Version = 200;
    pList->Size = sizeof *pList;
    int n = 0;
    if (status != 0) {
        if (status >= kFirstCombinedCode) {
            pList->Status[n++] = status;
        } else if (const MultipleErrorRow* pRow = FindCombined(status)) {
            for (int i = 0; i < pRow->nCount; ++i) pList->Status[i] = pRow->llCodes[i];
            n = pRow->nCount;
        }
    }
    if (n > kListEntries - 1) return;
    if (message != 0) {
        if (message >= kFirstCombinedCode) {
            pList->Status[n++] = message;
        } else if (const MultipleErrorRow* pRow = FindCombined(message)) {
            // Too few places left: the row takes the last ones.
            const int nFirst = n + pRow->nCount > kListEntries ? kListEntries - pRow->nCount : n;
            for (int i = 0; i < pRow->nCount; ++i) pList->Status[nFirst + i] = pRow->llCodes[i];
            // May pass kListEntries when the row was moved back; the flag loop then adds nothing.
            n += pRow->nCount;
        }
    }
    const long long llFlags[] = {blEOS ? QV_STATUS_END_OF_SCAN : 0, blEOF ? QV_STATUS_END_OF_FILE : 0,
                                 blEOP ? -MOKU_END_OF_PAGE : 0};
    // With two combined codes n is already 4, so scan and file end take the last places and the
    // page end, already in both rows, is dropped.
    for (long long llCode : llFlags)
        if (llCode != 0 && n < kListEntries) pList->Status[n++] = llCode;
}
