// The output modes of MultiCropDeskew on pages of upright cards: every option's
// count, sizes and pixels, the fixed turns, and the turns the orientation hook
// asks for.
#include <gtest/gtest.h>

#include <string>

#include "imagelib/services/library_state.h"
#include "imagelib/multicrop/image_turn.h"
#include "tests/imagelib/multicrop/multi_crop_run.h"

namespace {

using mcd_test::CropRequest;
using mcd_test::CropResult;
using mcd_test::Page;

// A value (degrees, an answer of the hook, an option) and the turn it gives.
struct TurnCase {
  // Signed and 64 bits wide because the tables hold negative degrees and hook answers as well as
  // options, which are cast to int32_t before a run.
  int64_t value;
  McdTurn turn;
};

// Cards with a pattern, so that a turn or a misplaced copy shows in the pixels.
Page Patterned(Page p) {
  // Only pixels of level exactly 200 change, each once, so the lid and other levels stay. The new
  // levels run from 150 to 249: column 80, row 105 gives (560 + 315) % 100 = 75, hence 225.
  for (uint64_t y = 0; y < p.h; ++y)
    for (uint64_t x = 0; x < p.w; ++x)
      if (p.gray[y * p.w + x] == 200) p.gray[y * p.w + x] = static_cast<uint8_t>(150 + (x * 7 + y * 3) % 100);
  return p;
}

// Copies one output as tightly packed rows. The caller must have checked the count first, and
// bytes must match the pixel size of the run's mode, as the length is computed from it and nothing
// here checks the pointer.
std::vector<uint8_t> Entry(const CropResult &r, int i, int bytes = 1) {
  const uint8_t *p = r.store.images[i];
  return std::vector<uint8_t>(p, p + r.store.width[i] * r.store.height[i] * bytes);
}

// Here w and h are the size before the turn. A turn only moves pixels, so the output buffer needs
// exactly as many bytes as the input.
std::vector<uint8_t> Turned(McdTurn turn, const std::vector<uint8_t> &image, uint64_t w, uint64_t h, int bytes = 1) {
  std::vector<uint8_t> out(image.size());
  McdTurnImage(turn, image.data(), w, h, bytes, out.data());
  return out;
}

TEST(ImageTurn, PixelsAndSizes) {
  // 3 x 2: a b c / d e f, in gray and as three-byte pixels.
  const std::vector<uint8_t> gray{1, 2, 3, 4, 5, 6};
  // Each row gives the turn, the size after it and the pixels row by row. Counterclockwise, the
  // right column 3, 6 becomes the top row; clockwise, the left column read upwards, 4, 1, does.
  const struct {
    McdTurn turn;
    uint64_t w, h;
    std::vector<uint8_t> out;
  } cases[] = {{McdTurn::kQuarterCounterClockwise, 2, 3, {3, 6, 2, 5, 1, 4}},
               {McdTurn::kQuarterClockwise, 2, 3, {4, 1, 5, 2, 6, 3}},
               {McdTurn::kHalf, 3, 2, {6, 5, 4, 3, 2, 1}},
               {McdTurn::kNone, 3, 2, {1, 2, 3, 4, 5, 6}}};
  for (const auto &c : cases) {
    uint64_t w, h;
    McdTurnedSize(c.turn, 3, 2, &w, &h);
    EXPECT_EQ(c.w, w);
    EXPECT_EQ(c.h, h);
    EXPECT_EQ(c.out, Turned(c.turn, gray, 3, 2));
    // The expected gray result is coloured in turn, so one table serves both pixel sizes.
    const std::vector<uint8_t> rgb = mcd_test::Colour(gray);
    EXPECT_EQ(mcd_test::Colour(c.out), Turned(c.turn, rgb, 3, 2, 3));
  }
}

TEST(ImageTurn, TurnChosenFromTheOrientation) {
  // The limits themselves do not turn: 45 and 135 give nothing, while 46 and 134 still give the
  // quarter turn. Negative degrees are not wrapped, so -90 is not taken as 270.
  const TurnCase byDegrees[] = {{0, McdTurn::kNone},
                                {45, McdTurn::kNone},
                                {46, McdTurn::kQuarterCounterClockwise},
                                {90, McdTurn::kQuarterCounterClockwise},
                                {134, McdTurn::kQuarterCounterClockwise},
                                {135, McdTurn::kNone},
                                {180, McdTurn::kHalf},
                                {225, McdTurn::kNone},
                                {270, McdTurn::kQuarterClockwise},
                                {315, McdTurn::kNone},
                                {-90, McdTurn::kNone}};
  for (const auto &c : byDegrees) EXPECT_EQ(c.turn, McdTurnForDegrees(c.value)) << c.value;
  // Answers count 128 to the degree, and only whole degrees of exactly 90, 180 or 270 turn. 11520
  // is 90 * 128, and 11583 still lies within degree 90; 11519 falls in degree 89 and 11648 is
  // already 91. 34687 is the last answer of degree 270.
  const TurnCase byAnswer[] = {{0, McdTurn::kNone},
                               {11519, McdTurn::kNone},
                               {11520, McdTurn::kQuarterCounterClockwise},
                               {11583, McdTurn::kQuarterCounterClockwise},
                               {11648, McdTurn::kNone},
                               {23040, McdTurn::kHalf},
                               {34687, McdTurn::kQuarterClockwise},
                               {-128, McdTurn::kNone}};
  for (const auto &c : byAnswer) EXPECT_EQ(c.turn, McdTurnForQuarterAnswer(c.value)) << c.value;
}

// Every option on three cards: how many outputs, their sizes from the cards'
// boxes (turned where the option turns), and the same pixels as the plain crop
// where nothing deskews.
TEST(OutputModes, EveryOptionOnThreeCards) {
  const Page pg = Patterned(mcd_test::ThreeCards());
  const auto &boxes = mcd_test::ThreeCardBoxes();
  CropResult crop;
  // The plain crop is the reference for all the options below, so its count, sizes and zero angles
  // are settled before anything is compared with it.
  mcd_test::RunCrop(pg, {2}, &crop);
  ASSERT_EQ(0, crop.result);
  ASSERT_EQ(3, crop.count);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i].w, crop.store.width[i]) << i;
    EXPECT_EQ(boxes[i].h, crop.store.height[i]) << i;
    EXPECT_EQ(0.0f, crop.store.angle[i]) << i;
  }
  // Options 4 and 6 belong with the unturned ones only because no hook is installed; with one, its
  // answer decides their turn.
  const TurnCase cases[] = {{0, McdTurn::kNone},
                            {3, McdTurn::kNone},
                            {4, McdTurn::kNone},
                            {6, McdTurn::kNone},
                            {9, McdTurn::kQuarterCounterClockwise},
                            {11, McdTurn::kQuarterCounterClockwise},
                            {13, McdTurn::kQuarterClockwise},
                            {15, McdTurn::kQuarterClockwise},
                            {17, McdTurn::kHalf},
                            {19, McdTurn::kHalf}};
  // Installed hooks outlive a single run, so they are cleared here to keep options 4 and 6
  // independent of whatever ran before.
  InstallOrientationHooks(nullptr, nullptr);
  for (const auto &c : cases) {
    const int32_t option = static_cast<int32_t>(c.value);
    CropResult r;
    mcd_test::RunCrop(pg, {option}, &r);
    ASSERT_EQ(0, r.result) << option;
    ASSERT_EQ(3, r.count) << option;
    EXPECT_EQ(nullptr, r.store.x_point) << option;
    for (int i = 0; i < 3; ++i) {
      uint64_t w, h;
      // A quarter turn swaps width and height. The sizes must match before the pixels are
      // compared, because Entry reads as many bytes as the result's own size says.
      McdTurnedSize(c.turn, crop.store.width[i], crop.store.height[i], &w, &h);
      ASSERT_EQ(w, r.store.width[i]) << option << " " << i;
      ASSERT_EQ(h, r.store.height[i]) << option << " " << i;
      // Byte equality is possible because the cards lie upright: their angle is 0, so even the
      // deskewing options need not resample them.
      EXPECT_EQ(Turned(c.turn, Entry(crop, i), crop.store.width[i], crop.store.height[i]), Entry(r, i))
          << option << " " << i;
    }
  }
}

TEST(OutputModes, BackgroundAndGeometryOnThreeCards) {
  const Page pg = Patterned(mcd_test::ThreeCards());
  CropResult r;
  // Option 1 gives a single output of the page's size, with the cards left in their places.
  mcd_test::RunCrop(pg, {1}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(1, r.count);
  ASSERT_EQ(pg.w, r.store.width[0]);
  ASSERT_EQ(pg.h, r.store.height[0]);
  const std::vector<uint8_t> page = Entry(r, 0);
  // Offsets are row times page width plus column. The card pattern ends at 249, so a 255 here
  // cannot be a patterned card pixel.
  for (uint64_t at : {pg.w * 10 + 10, pg.w * 400 + 800}) EXPECT_EQ(255, page[at]);  // background given
  // One point in each card, compared with the page at the same offset, so a card shifted within
  // the output would show in the pattern.
  for (uint64_t at : {pg.w * 180 + 200, pg.w * 200 + 600, pg.w * 520 + 300}) EXPECT_EQ(pg.gray[at], page[at]);

  CropResult geometry;
  mcd_test::RunCrop(pg, {20}, &geometry);
  ASSERT_EQ(0, geometry.result);
  ASSERT_EQ(3, geometry.count);
  // With documents found, geometry only leaves the whole image array null; the whole-page fallback
  // instead gives an array whose first entry is null.
  EXPECT_EQ(nullptr, geometry.store.images);
  // Top left corners in output order, which here goes down the page by top row: 50, 105, 420. The
  // boxes of ThreeCardBoxes must keep that same order.
  const int64_t origin[3][2] = {{500, 50}, {80, 105}, {150, 420}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(mcd_test::ThreeCardBoxes()[i].w, geometry.store.width[i], 1) << i;
    EXPECT_NEAR(mcd_test::ThreeCardBoxes()[i].h, geometry.store.height[i], 1) << i;
    EXPECT_NEAR(origin[i][0], geometry.store.x_point[i], 1) << i;
    EXPECT_NEAR(origin[i][1], geometry.store.y_point[i], 1) << i;
    EXPECT_EQ(0.0f, geometry.store.angle[i]) << i;
  }
}

// One upright document (no skew at all): the options that take the whole page
// turn it, or hand it back as it is.
TEST(OutputModes, OneDocumentTakesTheWholePage) {
  const Page pg = Patterned(mcd_test::Render(600, 450, 100, {{300, 225, 240, 150, 0}}));
  const std::vector<uint8_t> rgb = mcd_test::Colour(pg.gray);
  const TurnCase cases[] = {{3, McdTurn::kNone},
                            {6, McdTurn::kNone},
                            {11, McdTurn::kQuarterCounterClockwise},
                            {15, McdTurn::kQuarterClockwise},
                            {19, McdTurn::kHalf}};
  for (const auto &c : cases) {
    const int32_t option = static_cast<int32_t>(c.value);
    for (int bytes : {1, 3}) {
      CropResult r;
      // Mode 2 goes with one-byte pixels and mode 4 with three-byte ones; the buffer and the mode
      // must be switched together.
      mcd_test::RunCrop(bytes == 1 ? pg.gray.data() : rgb.data(), pg.w, pg.h, pg.dpi,
                        {option, mcd_test::kSeveral, bytes == 1 ? 2 : 4}, &r);
      ASSERT_EQ(0, r.result) << option;
      ASSERT_EQ(1, r.count) << option;
      // The exact comparison below depends on this: any skew measured here would have the page
      // resampled.
      ASSERT_EQ(0.0f, r.store.angle[0]);
      // The reference is the whole page, not the 240 x 150 card: with a single document these
      // options keep the lid around it.
      EXPECT_TRUE(Turned(c.turn, bytes == 1 ? pg.gray : rgb, pg.w, pg.h, bytes) == Entry(r, 0, bytes))
          << option << " bytes " << bytes << " size " << r.store.width[0] << " x " << r.store.height[0];
    }
  }
}

// A skewed document alone: options 3 and 6 turn the whole page by its skew onto
// a canvas that holds all of it.
TEST(OutputModes, OneSkewedDocumentDeskewsTheWholePage) {
  const Page pg = mcd_test::Render(600, 450, 100, {{300, 225, 300, 200, 4}});
  CropResult r;
  mcd_test::RunCrop(pg, {3}, &r);
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(1, r.count);
  const double t = r.store.angle[0] * 3.141592653589793 / 180;
  // 0.03 radians is about 1.7 degrees, well under the 4 rendered. Without this check an angle of 0
  // would make the formulas below expect the plain page size and prove no deskew.
  ASSERT_GT(std::fabs(t), 0.03);
  // The box around the turned page, measured between the centres of its outer pixels. At 4 degrees
  // the width is 599 * 0.9976 + 449 * 0.0698, about 629, and the height about 490. The sine is
  // taken absolute because the skew may go either way.
  const double w = (pg.w - 1) * std::cos(t) + (pg.h - 1) * std::fabs(std::sin(t));
  const double h = (pg.h - 1) * std::cos(t) + (pg.w - 1) * std::fabs(std::sin(t));
  EXPECT_NEAR(w, static_cast<double>(r.store.width[0]), 1.0);
  EXPECT_NEAR(h, static_cast<double>(r.store.height[0]), 1.0);
}

// The orientation hook as the engine calls it.
struct Hook {
  // Detect is installed as a plain function and gets no Hook object, so its answer has to live in
  // static storage. The value outlasts each Hook; a test sets it before every run.
  static int64_t &Answer() {
    static int64_t a = 0;
    return a;
  }
  // Holds what the latest call passed, and starts at -1, which neither test expects, so a hook
  // that was never called cannot pass as type 0 or 1.
  static long &AngleType() {
    static long t = -1;
    return t;
  }
  static long Detect(const void *, int64_t *angle, long bits, long width, long height, long line, long, long *, long *,
                     long angleType, long, long, long, long, long) {
    // Rows must arrive without padding: a gray image 240 wide has lines of 240 bytes. The check
    // runs inside the engine's call, and a mismatch fails the test that started the run.
    EXPECT_EQ(width * bits / 8, line);
    EXPECT_GT(height, 0);
    AngleType() = angleType;
    *angle = Answer();
    return 0;
  }
  static long Companion() { return 0; }
  // The hooks are installed for the lifetime of the object, and the destructor clears them even
  // when a failed ASSERT leaves the test early.
  Hook() { InstallOrientationHooks(Detect, Companion); }
  ~Hook() { InstallOrientationHooks(nullptr, nullptr); }
};

// Per document (option 4, and 6 with several): the hook's whole degrees turn a
// deskewed card only within 45 degrees of a quarter or half turn.
TEST(OutputModes, HookTurnsEveryDocument) {
  const Page pg = Patterned(mcd_test::ThreeCards());
  CropResult plain;
  // The deskewed cards are taken before the hook goes in, so they are the unturned reference for
  // both options.
  mcd_test::RunCrop(pg, {0}, &plain);
  ASSERT_EQ(3, plain.count);
  Hook hook;
  const TurnCase cases[] = {{45, McdTurn::kNone},
                            {135, McdTurn::kNone},
                            {90, McdTurn::kQuarterCounterClockwise},
                            {180, McdTurn::kHalf},
                            {270, McdTurn::kQuarterClockwise}};
  for (int32_t option : {4, 6}) {
    for (const auto &c : cases) {
      // Whole degrees become the hook's unit: 90 is answered as 11520 and 45 as 5760.
      Hook::Answer() = c.value * 128;
      CropResult r;
      mcd_test::RunCrop(pg, {option}, &r);
      ASSERT_EQ(0, r.result);
      ASSERT_EQ(3, r.count);
      // Type 1 is asked for when documents are handled one by one; the single deskewed page below
      // asks for type 0.
      EXPECT_EQ(1, Hook::AngleType());
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Turned(c.turn, Entry(plain, i), plain.store.width[i], plain.store.height[i]), Entry(r, i))
            << option << " " << c.value << " " << i;
    }
  }
}

// One skewed document (option 6): the hook's quarter-turn answer on the
// deskewed page.
TEST(OutputModes, HookTurnsTheDeskewedPage) {
  const Page pg = Patterned(mcd_test::Render(600, 450, 100, {{300, 225, 300, 200, 4}}));
  CropResult plain;
  // Option 3 deskews the whole page without asking the hook, which gives the page that option 6
  // should then turn.
  mcd_test::RunCrop(pg, {3}, &plain);
  ASSERT_EQ(1, plain.count);
  Hook hook;
  // Raw answers, not degrees. The range is far narrower than for separate documents: 11648 is 91
  // degrees and already leaves the page alone, where 91 would turn a card.
  const TurnCase cases[] = {{11583, McdTurn::kQuarterCounterClockwise},
                            {11648, McdTurn::kNone},
                            {23040, McdTurn::kHalf},
                            {34560, McdTurn::kQuarterClockwise}};
  for (const auto &c : cases) {
    Hook::Answer() = c.value;
    CropResult r;
    mcd_test::RunCrop(pg, {6}, &r);
    ASSERT_EQ(0, r.result);
    EXPECT_EQ(0, Hook::AngleType());
    EXPECT_EQ(Turned(c.turn, Entry(plain, 0), plain.store.width[0], plain.store.height[0]), Entry(r, 0)) << c.value;
  }
}

// Without a hook the documents stay as deskewed and the log says why.
TEST(OutputModes, NoHookLeavesDocumentsAndWarns) {
  InstallOrientationHooks(nullptr, nullptr);
  const Page pg = Patterned(mcd_test::ThreeCards());
  CropResult plain, r;
  mcd_test::RunCrop(pg, {0}, &plain);
  // Only the second run is logged, so the warning has to come from option 4 and not from the
  // reference run.
  const std::string log = mcd_test::LoggedRun(pg, {4}, &r);
  EXPECT_NE(std::string::npos, log.find("Warning! Not found DetectAngle(). Not support AutoOrientation."));
  // A missing hook is no error: the result stays 0 and all three cards are handed out.
  ASSERT_EQ(0, r.result);
  ASSERT_EQ(3, r.count);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Entry(plain, i), Entry(r, i)) << i;
}

}  // namespace
