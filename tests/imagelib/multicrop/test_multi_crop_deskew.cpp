// The multi-document crop driver as its callers meet it: entry checks, the pages handed
// back whole, options no branch serves, the one-document request, and a failure at every
// allocation.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/imagelib/multicrop/multi_crop_run.h"
#include "tests/imagelib/toolkit/counting_allocator.h"

namespace {

using mcd_test::CropRequest;
using mcd_test::CropResult;

// The page handed back whole as the only entry.
void ExpectPageBack(const CropResult& r, const std::vector<uint8_t>& page, uint64_t w, uint64_t h) {
  ASSERT_EQ(1, r.count);
  ASSERT_NE(nullptr, r.store.images);
  ASSERT_NE(nullptr, r.store.images[0]);
  EXPECT_EQ(w, r.store.width[0]);
  EXPECT_EQ(h, r.store.height[0]);
  EXPECT_EQ(0, std::memcmp(r.store.images[0], page.data(), page.size()));
}

TEST(MultiCropDeskew, EntryChecks) {
  const mcd_test::Page pg = mcd_test::ThreeCards();
  const std::vector<uint8_t> rgb = mcd_test::Colour(pg.gray);
  struct Case {
    const char* name;
    CropRequest rq;
    bool no_page;
    int32_t result, count;
  };
  const Case cases[] = {
      {"OutMode differs from ScanMode", {0, mcd_test::kSeveral, 2, 4}, false, 3, -1},
      {"no page", {}, true, 3, -1},
      {"four-byte pixels", {0, mcd_test::kSeveral, 8, 8}, false, 3, 0},
      {"four-byte pixels, pad first", {0, mcd_test::kSeveral, 16, 16}, false, 3, 0},
      {"unknown mode", {0, mcd_test::kSeveral, 5, 5}, false, 3, 0},
      {"white backing", {0, mcd_test::kSeveral, 2, 0, 255}, false, 3, 0},
  };
  for (const Case& c : cases) {
    CropResult r;
    const uint8_t* pixels = c.no_page ? nullptr : c.rq.mode == 2 ? pg.gray.data() : rgb.data();
    mcd_test::RunCrop(pixels, pg.w, pg.h, pg.dpi, c.rq, &r);
    EXPECT_EQ(c.result, r.result) << c.name;
    EXPECT_EQ(c.count, r.count) << c.name;
    EXPECT_TRUE(r.Empty()) << c.name;
  }
  // OutMode 0 takes the ScanMode and the call goes on.
  CropResult r;
  mcd_test::RunCrop(pg, {}, &r);
  EXPECT_EQ(0, r.result);
  EXPECT_EQ(2, r.nidata.OutImage.OutMode);
  EXPECT_EQ(3, r.count);
}

// No black background (a white page, or an all-black one whose mark finds no document),
// and a document running over every side: result 0 and the page itself; geometry only
// gives the page's size at the origin with no angle.
TEST(MultiCropDeskew, WholePageFallBacks) {
  const uint64_t w = 400, h = 300;
  std::vector<uint8_t> fullBleed(w * h, 200);
  for (uint64_t y = 100; y < 200; ++y)
    for (uint64_t x = 150; x < 250; ++x) fullBleed[y * w + x] = 8;
  const struct {
    const char* name;
    std::vector<uint8_t> page;
  } pages[] = {{"white", std::vector<uint8_t>(w * h, 230)},
               {"all black", std::vector<uint8_t>(w * h, 10)},
               {"full bleed", fullBleed}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.name);
    CropResult copy;
    mcd_test::RunCrop(p.page.data(), w, h, 100, {}, &copy);
    EXPECT_EQ(0, copy.result);
    ExpectPageBack(copy, p.page, w, h);
    EXPECT_EQ(nullptr, copy.store.angle);

    CropResult geometry;
    mcd_test::RunCrop(p.page.data(), w, h, 100, {20}, &geometry);
    EXPECT_EQ(0, geometry.result);
    ASSERT_EQ(1, geometry.count);
    EXPECT_EQ(nullptr, geometry.store.images[0]);
    EXPECT_EQ(w, geometry.store.width[0]);
    EXPECT_EQ(h, geometry.store.height[0]);
    EXPECT_EQ(0, geometry.store.x_point[0]);
    EXPECT_EQ(0, geometry.store.y_point[0]);
    EXPECT_EQ(0.0f, geometry.store.angle[0]);
  }
}

TEST(MultiCropDeskew, OptionsNoBranchServesHandThePageBack) {
  const mcd_test::Page pg = mcd_test::ThreeCards();
  for (int32_t option : {21, -1, 5, 16}) {
    CropResult r;
    mcd_test::RunCrop(pg, {option}, &r);
    EXPECT_EQ(1, r.result) << option;
    ExpectPageBack(r, pg.gray, pg.w, pg.h);
    ASSERT_NE(nullptr, r.store.angle);  // the documents were measured before the dispatch
  }
}

// 1 and 33 join every region into one document: one output holding all three cards.
TEST(MultiCropDeskew, OneDocumentRequestJoinsTheCards) {
  const mcd_test::Page pg = mcd_test::ThreeCards();
  for (uint32_t autoCrop : {1u, 33u}) {
    CropResult r;
    mcd_test::RunCrop(pg, {2, autoCrop}, &r);
    ASSERT_EQ(0, r.result);
    ASSERT_EQ(1, r.count);
    EXPECT_NEAR(620, static_cast<double>(r.store.width[0]), 2);   // columns 80 .. 699
    EXPECT_NEAR(570, static_cast<double>(r.store.height[0]), 2);  // rows 50 .. 619
  }
}

// The detection's progress markers go to the library's log, never to standard output,
// where a front end such as scanimage may be writing the scanned image.
TEST(MultiCropDeskew, WritesNothingToStandardOutput) {
  const mcd_test::Page pg = mcd_test::ThreeCards();
  for (int32_t option : {2, 20}) {
    SCOPED_TRACE(option);
    CropResult r;
    testing::internal::CaptureStdout();
    mcd_test::RunCrop(pg, {option}, &r);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, r.result);
  }
}

// Past twenty documents the size lines go on naming every output.
TEST(MultiCropDeskew, EveryDocumentOfManyIsLogged) {
  std::vector<mcd_test::Doc> docs;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 7; ++col) docs.push_back({140.0 + col * 220, 120.0 + row * 180, 160, 120, 0});
  const mcd_test::Page pg = mcd_test::Render(1600, 600, 100, docs);
  CropResult r;
  const std::string log = mcd_test::LoggedRun(pg, {2}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(21, r.count);
  for (const char* name : {"\nout1.raw width: ", "\nout20.raw width: ", "\nout21.raw height: "})
    EXPECT_NE(std::string::npos, log.find(name)) << name;
}

// Every allocation of every path can fail: 2 with the holders emptied and nothing left,
// never a double free, and the caller's page untouched. The one-document request runs on
// a small page with a skewed card; the loops over several documents on two cards.
TEST(MultiCropDeskew, EachAllocationFailureReleasesEverything) {
  const mcd_test::Page cards = mcd_test::Render(460, 180, 100, {{100, 90, 160, 100, 0}, {350, 90, 160, 110, 0}});
  const mcd_test::Page card = mcd_test::Render(240, 180, 100, {{120, 90, 120, 80, 5}});
  const mcd_test::Page white{400, 300, 100, std::vector<uint8_t>(400 * 300, 230)};
  struct Case {
    const mcd_test::Page* page;
    CropRequest rq;
  };
  const Case cases[] = {
      {&cards, {0, mcd_test::kSeveral, 4}}, {&cards, {4}},  {&card, {1, 0, 4}}, {&card, {2, 0}},
      {&card, {3, 0, 4}},                   {&card, {6, 0}}, {&card, {9, 0}},    {&card, {11, 0}},
      {&card, {20, 0}},                     {&card, {21, 0}}, {&white, {0}},     {&white, {20}}};
  CountingAllocator alloc;
  for (const Case& c : cases) {
    const std::vector<uint8_t> page = c.rq.mode == 4 ? mcd_test::Colour(c.page->gray) : c.page->gray;
    for (long n = 0;; ++n) {
      CountingAllocator::FailAfter(n);
      CropResult r;
      mcd_test::RunCrop(page.data(), c.page->w, c.page->h, c.page->dpi, c.rq, &r);
      CountingAllocator::FailAfter(-1);
      if (r.result != 2) {
        if (c.page == &cards) {
          EXPECT_EQ(2, r.count);
        }
        r.Free();
        EXPECT_EQ(0, CountingAllocator::Live()) << c.rq.option << " " << n;
        EXPECT_GT(n, 1) << c.rq.option;
        break;
      }
      EXPECT_TRUE(r.Empty()) << c.rq.option << " " << n;
      EXPECT_EQ(0, r.count) << c.rq.option << " " << n;
      EXPECT_EQ(0, CountingAllocator::Live()) << c.rq.option << " " << n;
    }
  }
}

}  // namespace
