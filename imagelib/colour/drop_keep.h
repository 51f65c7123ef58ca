// Colour drop and keep: one colour removed from (drop) or kept on (keep) a colour page
// while it turns into gray or black-and-white output.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Gray output for OutMode bit 1 (Pixel x Line bytes), else 1-bit output for bit 0
// (BW.BytesPerLine x Line bytes), through the dynamic threshold when BW.Mode is 1.
// Every NIDATA field lent to a helper is restored. Returns 0 or the failure (-4001
// memory or no destination, -4005 photo enhancement, a failure of the binarisation),
// with *pStatus -4001 for -4001, -1011 for -4004, else 0.
int64_t DoAdvColorDrop(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus);
int64_t DoAdvColorKeep(const uint8_t* src, uint8_t* dst, NIDATA* pNi, int64_t* pStatus);

// Workers: OutImage.ImageHeight rows. Source rows hold BytesPerLine / (bytes a pixel)
// pixels; output rows are cut or filled with white to Pixel (gray) or BW.BytesPerLine x
// 8 pixels (1-bit, packed with Gray2BW). Gray workers return 0; 1-bit workers the
// packing's result or -4001.
int64_t DropOutGray(const uint8_t* src, uint8_t* dst, NIDATA* pNi);
int64_t KeepOnGray(const uint8_t* src, uint8_t* dst, NIDATA* pNi);
int64_t DropOutBW(const uint8_t* src, uint8_t* dst, NIDATA* pNi);
int64_t KeepOnBW(const uint8_t* src, uint8_t* dst, NIDATA* pNi);
