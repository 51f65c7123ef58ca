// Calls MultiCropDeskew the way the whole-page crop exports do (2 mm margins, 12.7 mm
// between documents) and owns what it hands back.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/multicrop/multi_crop_deskew.h"
#include "imagelib/multicrop/result_store.h"
#include "tests/imagelib/multicrop/page_fixture.h"

namespace mcd_test {

constexpr uint32_t kSeveral = 0x80;  // IsAutoCrop asking for every document

struct CropRequest {
  int32_t option = 0;
  uint32_t auto_crop = kSeveral;
  int32_t mode = 2;
  uint8_t out_mode = 0;
  uint8_t background_in = 0;
};

struct CropResult {
  int32_t result = -1;
  int32_t count = -1;
  McdResultStore store;  // the holders as the caller passes them, empty
  NIDATA nidata{};
  ~CropResult() { Free(); }
  void Free() {
    store.count = count > 0 ? count : 0;
    McdFreeStore(&store);
  }
  bool Empty() const {
    return !store.images && !store.width && !store.height && !store.angle && !store.x_point && !store.y_point;
  }
};

// The gray page as three equal channels.
inline std::vector<uint8_t> Colour(const std::vector<uint8_t>& gray) {
  std::vector<uint8_t> rgb;
  rgb.reserve(gray.size() * 3);
  for (uint8_t v : gray) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

inline void RunCrop(const uint8_t* pixels, uint64_t w, uint64_t h, uint16_t dpi, const CropRequest& rq,
                    CropResult* r) {
  r->nidata.InImage.ScanMode = static_cast<uint8_t>(rq.mode);
  r->nidata.OutImage.OutMode = rq.out_mode;
  McdResultStore& s = r->store;
  r->result = MultiCropDeskew(w, h, pixels, rq.mode, dpi, dpi, 2, 2, 2, 2, 12.7, rq.option, 255, 255, 255, 255,
                              rq.auto_crop, rq.background_in, 0, &s.images, &s.width, &s.height, &r->count, &s.angle,
                              0, 0, 0, 0, &r->nidata, &s.x_point, &s.y_point);
}

inline void RunCrop(const Page& pg, const CropRequest& rq, CropResult* r) {
  RunCrop(pg.gray.data(), pg.w, pg.h, pg.dpi, rq, r);
}

// The same with the library's log on at level 1; returns what the call logged.
inline std::string LoggedRun(const Page& pg, const CropRequest& rq, CropResult* r) {
  char dir[] = "/tmp/mcd-log-XXXXXX";
  if (!mkdtemp(dir)) return "";
  const std::string oldPath = GetDebugPath() ? GetDebugPath() : "";
  const uint32_t oldWord = GetDebugLevel();
  SetDebugPath(dir);
  SetDebugLevel(1);
  RunCrop(pg, rq, r);
  SetDebugLevel(oldWord);
  SetDebugPath(oldPath.c_str());
  std::stringstream log;
  log << std::ifstream(std::string(dir) + "/DebugLog.Log").rdbuf();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return log.str();
}

// Three upright cards on a 900 x 700 page at 100 dpi; in the engine's order (top row of
// the tall card first) their boxes are 200 x 300, 240 x 150 and 300 x 200.
inline Page ThreeCards() {
  return Render(900, 700, 100, {{200, 180, 240, 150, 0}, {600, 200, 200, 300, 0}, {300, 520, 300, 200, 0}});
}
struct Size {
  uint64_t w, h;
};
inline const std::vector<Size>& ThreeCardBoxes() {
  static const std::vector<Size> boxes{{200, 300}, {240, 150}, {300, 200}};
  return boxes;
}

}  // namespace mcd_test
