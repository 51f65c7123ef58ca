// Barcode detection front end: the page goes to a recogniser outside the library as a
// bottom-up device-independent bitmap, and its answer comes back as the caller's
// result list. The library installs no recogniser: with both hooks null a detection
// succeeds with no result.
#pragma once

#include <cstdint>

#include "imagelib/cleanup/barcode_param.h"
#include "veltro/nidata.h"

// Given the packed bitmap, its size, the search region (left, top, right, bottom) and
// the wanted type, returns a packed answer from AllocateMemory, or NULL for none:
// int32 count, then per barcode int32 type, int32 length, length text bytes, int32
// point count N, N x (float32 x, float32 y).
using BarcodeRecognizer = uint8_t* (*)(const uint8_t* bitmap, uint32_t size, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom, int32_t type);
// Fills the result list and the status itself; its result is the detection's.
using BarcodeRecognizer2 = int64_t (*)(const uint8_t* bitmap, void** pDes, NIDATA* pNi, BarcodeParam* pParam,
                                       int64_t* pStatus);

extern BarcodeRecognizer BarcodeRecognizerHook;
extern BarcodeRecognizer2 BarcodeRecognizerHook2;

// One entry of the result list; the list is int32 count then count packed entries.
constexpr uint32_t kBarcodeResultSize = 28;
constexpr uint32_t kBarcodeResultTextOffset = 20;  // a pointer, not aligned in every second entry

// Message 0, -4001 (status -1012) or -4005 (status -1007) for an answer that cannot be
// a list, or the second hook's result. *pDes is set only when an answer came back.
int64_t DoBarcodeDetection(const uint8_t* pSrc, void** pDes, NIDATA* pNi, BarcodeParam* pParam,
                           int64_t* pStatus);
