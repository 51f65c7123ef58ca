// Rendered flatbed pages of the multi-document family through DeskewCrop and
// GetMultipleImage with debug dumps on: documents handed out against the truth, each
// output's size against its document's, the skew left in it by leptonica's pixFindSkew,
// and tiffinfo over every dump. A dark lid (the page's corner) goes in as the black
// backing, a gray or white one at its level, so those pages are refused as the export
// refuses them. With --layouts the pages are the wider flatbed layouts (one to six
// documents: cards, receipts, photos, notes); a document counts as whole when its size is
// within 2 px of its document's and its angle within 0.3 degree.
//
// --box hands out each document's box as it lies (the crop without deskew) and measures
// it against the box of its truth quad (a rounded corner's arc lies inside that box).
// --page N runs that page alone; --log N keeps the library's log at level N (with the dumps
// in a folder that stays, printed at the end). --write DIR writes the pages with their
// truth as a page set for the peers (bench/pages/crop-peers.sh); --answers DIR each
// page's documents (`size.N`, `angle.N`) for bench/pages/crop_sizes.py.
//
//   deskew_crop_pages [--pages N] [--salt N] [--small] [--layouts [--close] [--dark]] [--box] [--page N] [--log N]
//                     [--write DIR] [--answers DIR]
// With --layouts, --salt N (not 0) draws other layouts, --close with gaps of 4-13 mm,
// --dark with every document on paper of level 40-55 (see flatbed_layouts.h).
#ifdef PELVOX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "veltro/deskew_crop_exports.h"
#include "bench/imagelib/multicrop/flatbed_layouts.h"
#include "tests/imagelib/multicrop/document_truth.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

namespace {

struct Tally {
  int refusedPages = 0, documents = 0, handedOut = 0, sizeWithin2 = 0, sizeWithin4 = 0, skewMeasured = 0, skewWithin02 = 0,
      whole = 0, tooLarge = 0, cutShort = 0;
  double worstSize = 0, worstSkew = 0;
};

// The output's luminance as an 8-bit Pix, then its skew on the 1-bit version (without
// leptonica: not measured).
bool RemainingSkew(const uint8_t* image, int w, int h, bool colour, double* degrees) {
#ifndef PELVOX_BENCH_LEPTONICA
  (void)image, (void)w, (void)h, (void)colour;
  *degrees = 0;
  return false;
#else
  PIX* gray = pixCreate(w, h, 8);
  l_uint32* data = pixGetData(gray);
  const int wpl = pixGetWpl(gray);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = image + (size_t(y) * w + x) * (colour ? 3 : 1);
      SET_DATA_BYTE(data + y * wpl, x, colour ? (3 * p[0] + 6 * p[1] + p[2]) / 10 : p[0]);
    }
  PIX* bits = pixThresholdToBinary(gray, 128);
  l_float32 angle = 0, confidence = 0;
  const bool found = pixFindSkew(bits, &angle, &confidence) == 0 && confidence > 0;
  pixDestroy(&bits);
  pixDestroy(&gray);
  *degrees = angle;
  return found;
#endif
}

int TiffinfoFailures(const std::string& folder) {
  int failures = 0, dumps = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".tif") continue;
    ++dumps;
    const std::string command = "tiffinfo '" + entry.path().string() + "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) ++failures;
  }
  std::printf("tiffinfo: %d dumps, %d unreadable\n", dumps, failures);
  return failures;
}

std::vector<double> TruthAngles(const pelvox::synth::GeneratedPage& page) {
  std::vector<double> angles;
  for (const auto& [key, values] : page.truth)
    if (key.rfind("angle.", 0) == 0) angles.push_back(std::atof(values.c_str()));
  return angles;
}

// The nearest truth angle to the document's (both clockwise as shown), up to quarter turns.
double AngleError(std::vector<double>* angles, float engine) {
  double best = 1e9;
  for (double a : *angles) {
    double d = std::fmod(std::fabs(a - engine), 90.0);
    best = std::min(best, std::min(d, 90.0 - d));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows page by page
  int pages = 20;
  uint64_t salt = 11;
  bool salted = false;  // the layouts' own pages are salt 0
  bool small = false, layouts = false, close = false, dark = false, box = false;
  int only = -1, logLevel = 0;
  std::string write, answers;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--pages") && i + 1 < argc) pages = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--salt") && i + 1 < argc) salt = std::strtoull(argv[++i], nullptr, 10), salted = true;
    else if (!std::strcmp(argv[i], "--small")) small = true;
    else if (!std::strcmp(argv[i], "--layouts")) layouts = true;
    else if (!std::strcmp(argv[i], "--close")) close = true;
    else if (!std::strcmp(argv[i], "--dark")) dark = true;
    else if (!std::strcmp(argv[i], "--box")) box = true;
    else if (!std::strcmp(argv[i], "--page") && i + 1 < argc) only = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--log") && i + 1 < argc) logLevel = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--write") && i + 1 < argc) write = argv[++i];
    else if (!std::strcmp(argv[i], "--answers") && i + 1 < argc) answers = argv[++i];
  }
  using namespace pelvox::synth;
  Tally t;
  char folder[] = "/tmp/deskew-crop-dumps-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  SetDebugPath(folder);
  if (layouts) pages = std::min(pages, kFlatbedLayouts);
  for (int index = only >= 0 ? only : 0; index < (only >= 0 ? only + 1 : pages); ++index) {
    const GeneratedPage page = layouts ? MakeFlatbedLayout(index, salted ? salt : 0, close, dark) : MakePage({Family::kMultiDocument, salt, index, small});
    if (!write.empty()) {
      std::filesystem::create_directories(write);
      WritePage(page, write);
    }
    std::string answer;
    const auto started = std::chrono::steady_clock::now();
    NIDATA ni{};
    ni.InImage.ScanMode = page.colour ? kModeRGB : kModeGray;
    ni.InImage.BitsPerPixel = page.colour ? 24 : 8;
    ni.InImage.SamplePerPixel = page.colour ? 3 : 1;
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.Line = uint32_t(page.height);
    ni.InImage.BytesPerLine = uint32_t(page.width * (page.colour ? 3 : 1));
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(page.dpi);
    ni.InImage.CurPages = uint16_t(index + 1);
    // A dark lid is the engine's black background (0); a lighter one is passed as it is.
    ni.InImage.BackgroundColor = page.pixels[0] < 64 ? 0 : page.pixels[0];
    ni.OutImage.AutoCrop = 0x80;
    ni.OutImage.Rotate = box ? 0 : 1;
    std::vector<mcd_test::TruthSize> truth = box ? mcd_test::TruthBoxes(page) : mcd_test::TruthSizes(page);
    std::vector<double> angles = TruthAngles(page);
    void* out = nullptr;
    int64_t status = 0;
    DocInfo info{};
    SetDebugLevel(kDebugImages | uint32_t(std::max(1, logLevel)));
    int64_t msg = DeskewCrop(page.pixels.data(), &out, &ni, &info, &status);
    if (msg != 0) {
      std::printf("%s: refused (%d / %d), lid level %d\n", page.name.c_str(), int(msg), int(status), page.pixels[0]);
      ++t.refusedPages;
      SetDebugLevel(0);
      continue;
    }
    t.documents += int(truth.size());
    for (int n = 0; msg == 0 && !truth.empty(); msg = GetMultipleImage(nullptr, &out, &ni, &info, &status), ++n) {
      ++t.handedOut;
      const int w = int(ni.OutImage.ImageWidth), h = int(ni.OutImage.ImageHeight);
      const mcd_test::TruthSize near = mcd_test::TakeNearest(&truth, w, h);
      const double err = std::max(std::fabs(near.w - w), std::fabs(near.h - h));
      t.worstSize = std::max(t.worstSize, err);
      if (std::max(w - near.w, h - near.h) > 2.0) ++t.tooLarge;
      if (std::min(w - near.w, h - near.h) < -2.0) ++t.cutShort;
      if (err <= 2.0) ++t.sizeWithin2;
      if (err <= 4.0) ++t.sizeWithin4;
      double skew = 0;
      if (RemainingSkew(static_cast<const uint8_t*>(out), w, h, page.colour, &skew)) {
        ++t.skewMeasured;
        t.worstSkew = std::max(t.worstSkew, std::fabs(skew));
        if (std::fabs(skew) <= 0.2) ++t.skewWithin02;
      }
      const double angleErr = AngleError(&angles, info.SkewedAngle);
      if (err <= 2.0 && angleErr <= 0.3) ++t.whole;
      answer += "size." + std::to_string(n) + " " + std::to_string(w) + " " + std::to_string(h) + "\nangle." +
                std::to_string(n) + " " + std::to_string(info.SkewedAngle) + "\n";
      std::printf("%s (%d dpi) doc %d: %d x %d (truth %.1f x %.1f), angle off %.2f, skew left %.2f\n", page.name.c_str(),
                  page.dpi, n, w, h, near.w, near.h, angleErr, skew);
    }
    SetDebugLevel(0);
    FreeMemory(out);
    if (!answers.empty()) {
      std::filesystem::create_directories(answers);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      std::ofstream(answers + "/" + page.name + ".answer") << answer << "time_ms " << ms << "\n";
    }
    // Dumps of this page get their own names before the next page writes its own.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("DeskewCrop_FB_out", 0) == 0)
        std::filesystem::rename(entry.path(), std::string(folder) + "/p" + std::to_string(index) + "_" + name);
    }
  }
  std::printf("\npages refused %d; on the others: documents %d, handed out %d, size within 2 px %d, within 4 px "
              "%d (worst %.1f px; more than 2 px too large %d, cut short %d), whole (size within 2 px, angle within 0.3 deg) %d, skew measured on %d, within "
              "0.2 deg %d (worst %.2f deg)\n",
              t.refusedPages, t.documents, t.handedOut, t.sizeWithin2, t.sizeWithin4, t.worstSize, t.tooLarge, t.cutShort, t.whole,
              t.skewMeasured, t.skewWithin02, t.worstSkew);
  const int unreadable = TiffinfoFailures(folder);
  if (logLevel > 0) std::printf("log and dumps kept in %s\n", folder);
  else std::filesystem::remove_all(folder);
  return unreadable == 0 ? 0 : 1;
}
