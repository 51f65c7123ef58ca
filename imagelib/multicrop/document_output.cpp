/*
 * Produces output pixels by walking the target rectangle and computing where each position lies in
 * the page. The two turned outputs share one loop: it steps a fixed-point source position along
 * each row, samples it bilinearly when its neighbourhood is inside, and otherwise writes the
 * background or skips the pixel. The background change uses the same walk but copies pixels to
 * their own place in a page-sized canvas, and the plain crop copies clipped rows. The output
 * buffers are the caller's and must already have the full size.
 */
#include "imagelib/multicrop/document_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr int kShift = 11;  // 1/2048 pixel

struct InLayout {
  int bytes;   // a pixel of the input
  int offset;  // of its first colour channel
  bool colour;
};

// Gray reads one byte a pixel from rows of `width` bytes, which fits every layout.
InLayout InputLayout(const NIDATA* nidata, int32_t sample_bytes) {
  // Without nidata the page is read as gray, the same as mode 2. The mask ignores the top bit of
  // the low byte.
  const int mode = nidata ? nidata->InImage.ScanMode & 0x7F : 2;
  const bool forced = mode == 8 || mode == 16;
  // These modes have 4 bytes a pixel whatever sample_bytes says; in mode 16 the colour starts at
  // the second byte.
  if (forced) return {4, mode == 16 ? 1 : 0, true};
  if (mode == 4 && (sample_bytes == 3 || sample_bytes == 4)) return {3, 0, true};
  return {1, 0, false};
}

int OutStride(uint16_t outMode) {
  switch (outMode & 0x7F) {
    case 4: return 3;
    case 8:
    case 16: return 4;
    // A stride of 0 goes with PutColour writing nothing for such a mode, so the output stays
    // untouched.
    default: return 0;
  }
}

uint16_t OutModeOf(NIDATA* nidata) {
  if (!nidata) return 2;
  // The choice is stored in the caller's nidata, so later calls with it see the resolved mode.
  if (nidata->OutImage.OutMode == 0) nidata->OutImage.OutMode = nidata->InImage.ScanMode;
  return nidata->OutImage.OutMode;
}

// Fixed-point source positions of one turned frame. Positions are 64-bit: a 32-bit
// product overflows past a million pixels.
struct Turn {
  // Cosine and sine in 1/2048 units, truncated: an angle of 0.1 gives 2037 and 204.
  int64_t kc, ks;
  explicit Turn(double angle)
      : kc(static_cast<int32_t>(std::cos(angle) * 2048)), ks(static_cast<int32_t>(std::sin(angle) * 2048)) {}
  // Goes from the turned frame back to the page. With those factors, position (100, 50) gives sx =
  // 203700 - 10200 = 193500, column 94.48, and sy = 20400 + 101850 = 122250, row 59.69.
  void Start(int64_t x, int64_t y, bool exact, int64_t* sx, int64_t* sy) const {
    *sx = exact ? x << kShift : x * kc - y * ks;
    *sy = exact ? y << kShift : x * ks + y * kc;
  }
};

struct Source {
  const McdPageImage& in;
  InLayout layout;
  int64_t row;  // bytes
  bool Inside(int64_t sx, int64_t sy) const {
    if (sx < 0 || sy < 0) return false;
    // The limit is size - 2 because Value also reads the next column and row. The cast comes
    // before the subtraction, so a page 1 pixel wide gives -1 and has no inside, where an unsigned
    // result would wrap.
    return (sx >> kShift) <= static_cast<int64_t>(in.width) - 2 && (sy >> kShift) <= static_cast<int64_t>(in.height) - 2;
  }
  // Bilinear value of channel ch at an inside position.
  uint8_t Value(int64_t sx, int64_t sy, int ch) const {
    const int64_t c = sx >> kShift, r = sy >> kShift, fx = sx - (c << kShift), fy = sy - (r << kShift);
    const uint8_t* p = in.pixels + r * row + c * layout.bytes + layout.offset + ch;
    const int64_t top = (2048 - fx) * p[0] + fx * p[layout.bytes];
    const int64_t bottom = (2048 - fx) * p[row] + fx * p[row + layout.bytes];
    // Each axis has weights that add up to 2048, so the sum is scaled by 2 to the 22nd. Halfway
    // between 100 and 200 on one row, top is 307200 and the result 150.
    return static_cast<uint8_t>(((2048 - fy) * top + fy * bottom) >> 22);
  }
};

// Writes one output pixel: channels into the bytes OutMode puts them, pads 0.
void PutColour(uint8_t* o, uint16_t outMode, uint8_t r, uint8_t g, uint8_t b) {
  switch (outMode & 0x7F) {
    case 4: o[0] = r, o[1] = g, o[2] = b; break;
    case 8: o[0] = r, o[1] = g, o[2] = b, o[3] = 0; break;
    case 16: o[0] = 0, o[1] = r, o[2] = g, o[3] = b; break;
    default: break;
  }
}

// The turning loop shared by the two turned outputs: visits r moved by the shift, row by
// row, and writes each position that passes (or, with a background, every position).
void TurnInto(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out, int32_t sample_bytes,
              int32_t shift_x, int32_t shift_y, const McdBackground* back, NIDATA* nidata) {
  const InLayout layout = InputLayout(nidata, sample_bytes);
  const uint16_t outMode = OutModeOf(nidata);
  // Gray output is one byte a pixel whatever OutMode says.
  const int stride = layout.colour ? OutStride(outMode) : 1;
  const Source src{in, layout, static_cast<int64_t>(in.width) * layout.bytes};
  const Turn turn(angle);
  const bool exact = back && angle == 0;
  for (int64_t y = r.y0 + int64_t{shift_y}; y < r.y1 + int64_t{shift_y}; ++y) {
    int64_t sx, sy;
    turn.Start(r.x0 + int64_t{shift_x}, y, exact, &sx, &sy);
    // out advances for skipped pixels too, so the buffer must hold rows of exactly r's width
    // without padding.
    for (int64_t x = r.x0 + int64_t{shift_x}; x < r.x1 + int64_t{shift_x}; ++x, out += stride) {
      const bool inside = src.Inside(sx, sy);
      if (inside && layout.colour) {
        PutColour(out, outMode, src.Value(sx, sy, 0), src.Value(sx, sy, 1), src.Value(sx, sy, 2));
      } else if (inside) {
        *out = src.Value(sx, sy, 0);
      } else if (back && layout.colour) {
        PutColour(out, outMode, back->R, back->G, back->B);
      } else if (back) {
        *out = back->gray;
      }
      // One output column moves the source along both axes. The steps are whole numbers, so no
      // rounding error builds up along a row.
      sx += exact ? 2048 : turn.kc;
      sy += exact ? 0 : turn.ks;
    }
  }
}

}  // namespace

int32_t MCDDeskew(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out, int32_t sample_bytes,
                  const McdBackground& back, NIDATA* nidata) {
  McdTrace trace(2, "", "MCDDeskew", MCD_FILE, __LINE__);
  TurnInto(in, r, angle, out, sample_bytes, 0, 0, &back, nidata);
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDDeskewOnly(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out, int32_t sample_bytes,
                      int32_t shift_x, int32_t shift_y, NIDATA* nidata) {
  McdTrace trace(2, "", "MCDDesOnly", MCD_FILE, __LINE__);
  TurnInto(in, r, angle, out, sample_bytes, shift_x, shift_y, nullptr, nidata);
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDCropOnly(const McdPageImage& in, const McdRect& r, uint8_t* out, int32_t sample_bytes) {
  McdTrace trace(2, "", "MCDCropOnly", MCD_FILE, __LINE__);
  // The width test keeps outRow positive for the offsets below.
  if ((sample_bytes == 1 || sample_bytes == 3) && r.x1 > r.x0) {
    const int64_t row = static_cast<int64_t>(in.width) * sample_bytes, outRow = int64_t{r.x1 - r.x0} * sample_bytes;
    // Clipping moves the target as well: with r.x0 = -5 the copy starts at page column 0 and 5
    // pixels into the output row.
    const int64_t x0 = std::max<int64_t>(r.x0, 0), x1 = std::min<int64_t>(r.x1, static_cast<int64_t>(in.width));
    for (int64_t y = std::max<int64_t>(r.y0, 0); y < std::min<int64_t>(r.y1, static_cast<int64_t>(in.height)); ++y)
      if (x0 < x1)
        std::memcpy(out + (y - r.y0) * outRow + (x0 - r.x0) * sample_bytes, in.pixels + y * row + x0 * sample_bytes,
                    (x1 - x0) * sample_bytes);
  }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

int32_t MCDChangeBackground(const McdPageImage& in, const McdRect& r, double angle, uint8_t* out,
                            int32_t sample_bytes) {
  McdTrace trace(2, "", "MCDChangBack", MCD_FILE, __LINE__);
  const Source src{in, {sample_bytes, 0, false}, static_cast<int64_t>(in.width) * sample_bytes};
  const Turn turn(angle);
  // The last row and column are left out because each step also copies the next ones: for 10 to 20
  // the walk ends at 18, which covers 19.
  for (int64_t y = r.y0; y < int64_t{r.y1} - 1; ++y) {
    int64_t sx, sy;
    turn.Start(r.x0, y, angle == 0, &sx, &sy);
    for (int64_t x = r.x0; x < int64_t{r.x1} - 1; ++x) {
      if (src.Inside(sx, sy)) {
        // One offset serves both buffers, so pixels keep their page position. Copying 2 x 2 blocks
        // fills the gaps that truncated, slanted steps could leave.
        const int64_t at = (sy >> kShift) * src.row + (sx >> kShift) * sample_bytes;
        std::memcpy(out + at, in.pixels + at, 2 * sample_bytes);
        std::memcpy(out + at + src.row, in.pixels + at + src.row, 2 * sample_bytes);
      }
      sx += angle == 0 ? 2048 : turn.kc;
      sy += angle == 0 ? 0 : turn.ks;
    }
  }
  trace.Out(MCD_FILE, __LINE__);
  return 0;
}

void McdFillBackground(uint8_t* canvas, uint64_t pixels, int32_t sample_bytes, uint16_t out_mode,
                       const McdBackground& back) {
  if (sample_bytes == 1) {
    std::memset(canvas, back.gray, pixels);
    return;
  }
  // out_mode must be resolved by now: a 0 is not replaced by the ScanMode here and would fill
  // nothing.
  const int stride = OutStride(out_mode);
  // Equal channels allow one memset, which gives the pad byte of the 4-byte modes the same value;
  // PutColour sets it to 0.
  if (back.R == back.G && back.G == back.B) {
    std::memset(canvas, back.R, pixels * stride);
    return;
  }
  for (uint64_t i = 0; i < pixels; ++i) PutColour(canvas + i * stride, out_mode, back.R, back.G, back.B);
}
