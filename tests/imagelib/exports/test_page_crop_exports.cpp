// DeskewCrop, DeskewCropOnlyDetectAngle and GetMultipleImage over the multi-document
// engine on flatbed pages of cards.
#include <algorithm>
#include <cmath>
#include <vector>

#include "veltro/page_output_exports.h"
#include "veltro/doc_info.h"
#include "imagelib/services/result_codes.h"
#include "veltro/deskew_crop_exports.h"
#include "tests/imagelib/exports/flatbed_page_record.h"
#include "tests/imagelib/toolkit/counting_allocator.h"


namespace {

using PageCropTest = StoreEmptied;

// Sends rendered pages of cards through DeskewCrop, which returns the first document and reports
// in status how many more wait in the library's store. GetMultipleImage then takes those out one
// at a time while status counts down to zero. DeskewCropOnlyDetectAngle instead fills an array of
// the caller's and leaves no images in the store. The store outlives a call, so what one page
// leaves there is still present when the next page arrives. Refused input must leave both the
// output pointer and the store empty.
TEST_F(PageCropTest, EntryChecks)
{
    const mcd_test::Page pg = mcd_test::ThreeCards();
    struct Case {
        const char* name;
        void (*change)(NIDATA&);
        int64_t msg, status;
    } cases[] = {
        {"black and white", [](NIDATA& n) { n.InImage.ScanMode = kModeBW; }, SS_BITSUNSUPPORTED, ERR_BADSCANMODE},
        {"gray mode on 24 bits", [](NIDATA& n) { n.InImage.BitsPerPixel = 24; }, SS_BITSUNSUPPORTED,
         ERR_BITSUNSUPPORTED},
        {"four-byte mode on 24 bits", [](NIDATA& n) { n.InImage.ScanMode = kModeRGBPad, n.InImage.BitsPerPixel = 24; },
         SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
        {"white backing", [](NIDATA& n) { n.InImage.BackgroundColor = 200; }, SS_NOTSUPPORT, ERR_ILLEGALDATA},
        {"dark backing the engine does not take", [](NIDATA& n) { n.InImage.BackgroundColor = 3; }, SS_NOTSUPPORT,
         ERR_BADSCANMODE},
        {"output mode not the scan mode", [](NIDATA& n) { n.OutImage.OutMode = kModeRGB; }, SS_NOTSUPPORT,
         ERR_BADSCANMODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case means that no case inherits the setting spoiled by the one
        // before.
        NIDATA ni = FlatbedRecord(pg);
        c.change(ni);
        void* out = nullptr;
        int64_t status = 1;
        // Message and status are compared separately because cases share messages: SS_NOTSUPPORT
        // answers both backing cases and the output mode case, and only the status tells white
        // backing from the other two.
        EXPECT_EQ(c.msg, DeskewCrop(pg.gray.data(), &out, &ni, nullptr, &status));
        EXPECT_EQ(c.status, status);
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(nullptr, McdLibraryStore().images);
    }
    NIDATA ni = FlatbedRecord(pg);
    int64_t status = 1;
    EXPECT_EQ(SS_ILLEGALINPUTBUFFER, DeskewCrop(nullptr, nullptr, &ni, nullptr, &status));
    EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
    // The output place is null here as well, so this also fixes which fault is reported: the
    // missing record.
    EXPECT_EQ(SS_BITSUNSUPPORTED, DeskewCrop(pg.gray.data(), nullptr, nullptr, nullptr, &status));
    EXPECT_EQ(ERR_NULLDESCRIPTOR, status);
}

// The first card comes with DeskewCrop, the others one by one with GetMultipleImage,
// each with its own angle; then the store is empty.
TEST_F(PageCropTest, ThreeCardsHandedOutOneByOne)
{
    const mcd_test::Page pg = mcd_test::ThreeCards();
    NIDATA ni = FlatbedRecord(pg);
    void* out = nullptr;
    // An angle of 99 lies far outside the 0.5 tolerance used below, so the check passes only if
    // the call wrote the angle. It is set again before each later fetch for the same reason.
    DocInfo info{99.0f, 0};
    int64_t status = -1;
    ASSERT_EQ(SS_SUCCESS, DeskewCrop(pg.gray.data(), &out, &ni, &info, &status));
    // Status counts the documents still to be fetched, not the total: three cards, one already
    // handed out, leaves 2.
    EXPECT_EQ(2, status);
    // The unary plus hands the macro a promoted copy of the field; EXPECT_EQ would otherwise bind
    // a reference to the field itself.
    EXPECT_EQ(kModeGray, +ni.OutImage.OutMode);
    EXPECT_NEAR(0.0, info.SkewedAngle, 0.5);
    const auto& boxes = mcd_test::ThreeCardBoxes();
    // Each pass checks the document in hand and then fetches the next. The exit is in the middle,
    // after the third document's checks, so no fetch is made from an empty store here.
    for (size_t i = 0;; ++i) {
        ASSERT_NE(nullptr, out);
        EXPECT_NEAR(double(boxes[i].w), ni.OutImage.ImageWidth, 3) << i;
        EXPECT_NEAR(double(boxes[i].h), ni.OutImage.ImageHeight, 3) << i;
        // A card is bright all through its middle.
        const uint8_t* px = static_cast<const uint8_t*>(out);
        // Rows are one byte per pixel with no padding, so the width is also the stride. A 200 x
        // 100 card would be sampled at 50 * 200 + 100 = 10100.
        EXPECT_EQ(200, px[(+ni.OutImage.ImageHeight / 2) * +ni.OutImage.ImageWidth + +ni.OutImage.ImageWidth / 2]);
        if (i == 2) break;
        info.SkewedAngle = 99.0f;
        ASSERT_EQ(SS_SUCCESS, GetMultipleImage(nullptr, &out, &ni, &info, &status));
        // The first fetch (i = 0) leaves 1 document and the second (i = 1) leaves 0. The unsigned
        // subtraction cannot wrap, because the loop has ended before i = 2 gets here.
        EXPECT_EQ(int64_t(1 - i), status);
        EXPECT_NEAR(0.0, info.SkewedAngle, 0.5);
    }
    EXPECT_EQ(nullptr, McdLibraryStore().images);
    EXPECT_EQ(SS_ILLEGALDATA, GetMultipleImage(nullptr, &out, &ni, nullptr, &status));
    EXPECT_EQ(ERR_NODATA, status);
    EXPECT_NE(nullptr, out);  // the caller's last document stays the caller's
    FreeMemory(out);
}

// A page whose documents were not all fetched is followed by a page with more: the new
// page's documents come out, none of the old page's, and nothing is written past the
// store's arrays.
TEST_F(PageCropTest, APageWithDocumentsLeftOverThenALargerPage)
{
    const mcd_test::Page first = mcd_test::ThreeCards(), second = FiveCards();
    NIDATA ni = FlatbedRecord(first);
    void* out = nullptr;
    int64_t status = 0;
    ASSERT_EQ(SS_SUCCESS, DeskewCrop(first.gray.data(), &out, &ni, nullptr, &status));
    // Two documents of the first page are left in the store on purpose; the second DeskewCrop has
    // to deal with them.
    ASSERT_EQ(2, status);
    FreeMemory(out);  // a new page starts with no block of the caller's
    out = nullptr;
    ni = FlatbedRecord(second);
    ASSERT_EQ(SS_SUCCESS, DeskewCrop(second.gray.data(), &out, &ni, nullptr, &status));
    EXPECT_EQ(4, status);
    const int64_t widths[] = {200, 220, 180, 260, 240};
    // The list starts with the width DeskewCrop itself delivered, so four further fetches make
    // five.
    std::vector<int64_t> seen{ni.OutImage.ImageWidth};
    while (GetMultipleImage(nullptr, &out, &ni, nullptr, &status) == SS_SUCCESS) seen.push_back(ni.OutImage.ImageWidth);
    ASSERT_EQ(5u, seen.size());
    // The order in which cards are found is not part of the check, so both lists are sorted. The
    // expected widths become 180, 200, 220, 240, 260, and with steps of 20 a tolerance of 3 cannot
    // confuse two cards.
    std::sort(seen.begin(), seen.end());
    std::vector<int64_t> expected(std::begin(widths), std::end(widths));
    std::sort(expected.begin(), expected.end());
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(double(expected[i]), double(seen[i]), 3) << i;
    FreeMemory(out);
}

TEST_F(PageCropTest, AngleDetectionFillsTheCallersItems)
{
    const mcd_test::Page pg = FiveCards();
    // Five cards meet an array that is too small, one that fits exactly and one with room to
    // spare.
    for (int64_t capacity : {3, 5, 8}) {
        SCOPED_TRACE(capacity);
        NIDATA ni = FlatbedRecord(pg);
        // The vector really holds 8 items whatever capacity is announced, so a write past the
        // announced count lands in memory the test can inspect, where -7 marks an untouched item.
        std::vector<CropAngleItem> items(8, CropAngleItem{-7, -7, -7, -7, -7, -7});
        void* array = items.data();
        int64_t status = 0;
        ASSERT_EQ(SS_SUCCESS, DeskewCropOnlyDetectAngle(pg.gray.data(), &array, &ni, &capacity, &status));
        // Too little room is still SS_SUCCESS; only the status says that items are missing.
        // Capacity 3 gives ERR_MULTIIMAGE with items 0 to 2 filled, while 5 and 8 both give status
        // 5.
        EXPECT_EQ(capacity < 5 ? static_cast<int>(ERR_MULTIIMAGE) : 5, status);
        const int64_t written = capacity < 5 ? capacity : 5;
        for (int64_t i = 0; i < 8; ++i) {
            if (i < written) {
                EXPECT_EQ(i, items[i].Index);
                EXPECT_GT(items[i].Width, 150);
                EXPECT_GT(items[i].Height, 100);
                EXPECT_GT(items[i].OriginX, 50);
                EXPECT_EQ(0, items[i].Angle);
            } else {
                EXPECT_EQ(-7, items[i].Index) << "item " << i << " written";
            }
        }
        EXPECT_EQ(nullptr, McdLibraryStore().images);
        EXPECT_EQ(nullptr, McdLibraryStore().x_point);
    }
    NIDATA ni = FlatbedRecord(pg);
    CropAngleItem item{};
    void* array = &item;
    int64_t zero = 0, status = 0;
    EXPECT_EQ(SS_ILLEGALINPUTBUFFER, DeskewCropOnlyDetectAngle(pg.gray.data(), &array, &ni, &zero, &status));
    EXPECT_EQ(ERR_ILLEGALINPUTBUFFER, status);
    int64_t one = 1;
    // A missing record gives the same message as in DeskewCrop but another status: ERR_ILLEGALDATA
    // here, ERR_NULLDESCRIPTOR there.
    EXPECT_EQ(SS_BITSUNSUPPORTED, DeskewCropOnlyDetectAngle(pg.gray.data(), &array, nullptr, &one, &status));
    EXPECT_EQ(ERR_ILLEGALDATA, status);
}

// Every allocation of a colour page with edge clean-up refused in turn: the call
// succeeds or reports memory, and nothing is left allocated once the caller has freed
// what it got. The caller's page is not the library's to free (the sanitizer would
// catch it).
TEST_F(PageCropTest, EveryAllocationRefusedInTurn)
{
    const mcd_test::Page pg = mcd_test::Render(480, 320, 100, {{130, 140, 170, 130, 4}, {370, 170, 120, 170, 0}});
    const std::vector<uint8_t> rgb = mcd_test::Colour(pg.gray);
    CountingAllocator counting;
    // One complete use of the library: crop, fetch the rest, free. The status of DeskewCrop is
    // saved in left before the fetches overwrite it, and the returned message is DeskewCrop's
    // alone, so a fetch that fails for memory still counts as a success here.
    const auto run = [&](int64_t* left) {
        NIDATA ni = FlatbedRecord(pg, true);
        ni.OutImage.EdgeCleanup = 0x02;
        ni.OutImage.Edge = {3, 3, 3, 3};
        void* out = nullptr;
        int64_t status = 0;
        const int64_t msg = DeskewCrop(rgb.data(), &out, &ni, nullptr, &status);
        *left = status;
        if (msg == SS_SUCCESS)
            while (GetMultipleImage(nullptr, &out, &ni, nullptr, &status) == SS_SUCCESS) {}
        FreeMemory(out);
        return msg;
    };
    int64_t left = 0;
    const long before = CountingAllocator::Allocations();
    ASSERT_EQ(SS_SUCCESS, run(&left));
    ASSERT_EQ(1, left) << "two documents expected";
    // The counter keeps running across calls, so the difference is what one undisturbed run
    // allocates, and that sets how many refusal points there are to try.
    const long total = CountingAllocator::Allocations() - before;
    for (long n = 0; n < total; ++n) {
        SCOPED_TRACE(n);
        CountingAllocator::FailAfter(n);
        const int64_t msg = run(&left);
        // Refusal is switched off before the checks, so they and the next round start with a
        // working allocator.
        CountingAllocator::FailAfter(-1);
        EXPECT_TRUE(msg == SS_SUCCESS || (msg == SS_LOWMEMORY && left == ERR_LOWMEMORY)) << msg;
        EXPECT_EQ(nullptr, McdLibraryStore().images);
        EXPECT_EQ(0, CountingAllocator::Live());
    }
}

}  // namespace
