// Small flatbed pages (bright documents on a dark background) and the detection chain
// that finds their documents.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/multicrop/background_mark.h"
#include "imagelib/multicrop/boundary_following.h"
#include "imagelib/multicrop/detection_image.h"

namespace mcd_test {

struct Doc {
  double cx, cy, width, height;
  double degrees;  // counter-clockwise on the screen
  uint8_t level = 200;
  double radius = 0;  // rounded corners, pixels
  // With `lit`, the left `darkShare` of the document stays at `level` and the rest
  // rises evenly to `lit` at its right side (a photo dark at one end).
  uint8_t lit = 0;
  double darkShare = 0;
};

struct Page {
  uint64_t w, h;
  uint16_t dpi;
  std::vector<uint8_t> gray;
};

inline Page Render(uint64_t w, uint64_t h, uint16_t dpi, const std::vector<Doc>& docs,
                   uint8_t background = 12) {
  Page p{w, h, dpi, std::vector<uint8_t>(w * h, background)};
  for (const Doc& d : docs) {
    const double a = d.degrees * 3.141592653589793 / 180, c = std::cos(a), s = std::sin(a);
    for (uint64_t y = 0; y < h; ++y)
      for (uint64_t x = 0; x < w; ++x) {
        // Into the document's own frame (screen y down, counter-clockwise turn).
        const double dx = x + 0.5 - d.cx, dy = y + 0.5 - d.cy;
        const double u = dx * c - dy * s, v = dx * s + dy * c;
        if (std::fabs(u) > d.width / 2 || std::fabs(v) > d.height / 2) continue;
        // Beyond a corner's quarter circle the card is cut away.
        const double cu = std::fabs(u) - (d.width / 2 - d.radius), cv = std::fabs(v) - (d.height / 2 - d.radius);
        if (cu > 0 && cv > 0 && cu * cu + cv * cv > d.radius * d.radius) continue;
        const double rise = (u / d.width + 0.5 - d.darkShare) / (1 - d.darkShare);
        p.gray[y * w + x] = d.lit && rise > 0 ? static_cast<uint8_t>(d.level + rise * (d.lit - d.level)) : d.level;
      }
  }
  return p;
}

// A scanner's blur: a box of 2 * radius + 1 pixels run twice each way, so an edge ramps
// over about 4 * radius pixels and stays halfway up at its true place.
inline void Blur(Page* p, int radius) {
  std::vector<uint8_t> line;
  const auto pass = [&](uint64_t count, uint64_t length, uint64_t step, uint64_t next) {
    for (uint64_t n = 0; n < count; ++n)
      for (int twice = 0; twice < 2; ++twice) {
        uint8_t* at = p->gray.data() + n * next;
        line.assign(length, 0);
        for (uint64_t k = 0; k < length; ++k) line[k] = at[k * step];
        for (uint64_t k = 0; k < length; ++k) {
          int sum = 0;
          for (int d = -radius; d <= radius; ++d)
            sum += line[std::min<int64_t>(std::max<int64_t>(int64_t(k) + d, 0), int64_t(length) - 1)];
          at[k * step] = static_cast<uint8_t>(sum / (2 * radius + 1));
        }
      }
  };
  pass(p->h, p->w, 1, p->w);
  pass(p->w, p->h, p->w, 1);
}

struct Detection {
  int32_t result = -1;
  int32_t area_num = 0;
  McdDocuments docs;
  McdPage page;
  ~Detection() { McdFreeDocuments(&docs); }
};

// Runs reduction, mark, closing and the boundary following over a page (no margins cut).
inline void Detect(const Page& pg, uint8_t single_doc, Detection* out) {
  uint8_t* scale = nullptr;
  uint64_t sw, sh, mem = 0, maxMem = 0;
  double rx, ry;
  MCDScaleImage(pg.gray.data(), pg.w, pg.h, pg.dpi, pg.dpi, &scale, &sw, &sh, &rx, &ry, &mem);
  const uint64_t lw = sw + 2, lh = sh + 2;
  std::vector<uint8_t> mark(lw * lh, 0), dil(lw * lh), ero(lw * lh), labels(lw * lh);
  out->result = MCDMarkBackground(scale, sw, sh, mark.data(), 0);
  if (out->result == 0) {
    MCDDilation(mark.data(), lw, lh, dil.data());
    MCDErosion(dil.data(), lw, lh, ero.data());
    McdPage& page = out->page;
    page.ScaleRatio_X = rx;
    page.ScaleRatio_Y = ry;
    page.resolution_X = page.resolution_Y = pg.dpi;
    page.gray_image = pg.gray.data();
    page.xsize = pg.w;
    page.ysize = pg.h;
    out->result = MCDBoundaryFollowingAlgorithm(ero.data(), lw, lh, labels.data(), page, &out->docs,
                                                &out->area_num, &mem, &maxMem, single_doc, scale, sw, sh);
  }
  FreeMemory(scale);
}

}  // namespace mcd_test
