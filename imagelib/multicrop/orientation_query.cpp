/*
 * Passes an output image to the installed DetectAngle hook, together with its geometry and the
 * orientation settings from NIDATA, and returns the angle the hook writes.
 */
#include "imagelib/multicrop/orientation_query.h"

#include "imagelib/services/library_state.h"
#include "imagelib/multicrop/mcd_log.h"

int64_t McdAskOrientation(const McdCall& c, const uint8_t* image, uint64_t w, uint64_t h, long angle_type,
                          const char* dump_name) {
  // Starts at 0 so that a hook that writes no angle counts as no turn.
  int64_t angle = 0;
  const DetectAngleFunc detect = GetDetectAngleHook();
  if (!detect) {
    MDBG(1, "", "", "\n => Warning! Not found DetectAngle(). Not support AutoOrientation.\n");
    return 0;
  }
  if (dump_name) McdDump(c, image, w, h, dump_name);
  const long bits = c.bytes * 8;
  // Rows are taken as unpadded: 100 colour pixels make 300 bytes.
  const long line = static_cast<long>(w) * c.bytes;
  MDBG(1, "", "", "\n => start Detect Angle\n  bitsPerPixel=%d\n  iWidth=%d  iHeight=%d\n  BytesPerLine=%d\n  XRes=%d\n",
       static_cast<int>(bits), static_cast<int>(w), static_cast<int>(h), static_cast<int>(line),
       static_cast<int>(c.facts.resolution_X));
  const NIOrientation& ao = c.nidata->OutImage.AO;
  detect(image, &angle, bits, static_cast<long>(w), static_cast<long>(h), line, c.facts.resolution_X, nullptr,
         nullptr, angle_type, ao.AOMode, ao.AreaLeft, ao.AreaTop, ao.AreaRight, ao.AreaBottom);
  // The factor is 1/128, so an answer of 11520 is logged as 90 degrees.
  MDBG(1, "", "", "\n => stop Detect Angle(success)  Ouput Angle=%f\n", angle * 0.0078125);
  return angle;
}
