// The flatbed path that DeskewCrop, DeskewCropOnlyDetectAngle, SwitchBackground and
// GetMultipleImage share: the page checks, the call into the multi-document engine over
// a result store, the edge clean-up of every document and the hand-out of one document.
#pragma once

#include <cstdint>

#include "imagelib/services/export_frame.h"
#include "imagelib/multicrop/result_store.h"

// Margins of the page and least distance between two documents, in mm.
struct MultiCropMargins {
    double top = 2.0, bottom = 2.0, left = 2.0, right = 2.0, between = 12.7;
};

// The engine's option for OutImage.AutoCrop (zero or not) and OutImage.Rotate.
int32_t MultiCropOptionOf(uint8_t autoCrop, uint8_t rotate);

// The entry checks of every whole-page export: pNi NULL -4003 / -1013, pSrc NULL -4007 /
// -1018, ScanMode 0 or 1 -4003 / -1006.
bool CheckWholePage(ExportFrame& frame, const void* pSrc, const NIDATA* pNi);

// A flatbed page the engine can take: 8 bits with ScanMode 2 or 24 bits with ScanMode 4
// (else -4003 / -1008), and a backing below 128 (else -4002 / -1007).
bool CheckFlatbedPage(ExportFrame& frame, const NIDATA& ni, const char* name);

// Empties the store (so no holder of an earlier page is written into; for the library's
// store, whatever else waits for GetMultipleImage too) and runs the engine over it; the
// store then holds the call's entries with the position at 0, and nothing after a
// failure. Returns the engine's result (0, 1, 2, 3).
int32_t RunMultiCrop(const void* pSrc, NIDATA& ni, int32_t option, const MultiCropMargins& margins,
                     McdResultStore* store);

// The export's codes for a failed engine result (2 memory, 3 not supported, others).
ImageResult MultiCropFailure(int32_t result, const char* name);

// With OutImage.EdgeCleanup bit 1 or 2 every document of the store goes through
// EdgeCleanup, its result taking the document's place; a failure is logged and keeps
// the document as it was, except one for memory: the document uncleaned is not what was
// asked for, so the store is emptied and false returned (the export answers -4001 /
// -1012).
bool CleanDocumentEdges(McdResultStore* store, const NIDATA& caller, const char* name);

// Hands the entry at the store's position to the caller: *pDes takes the image (the
// output step releases what it held),
// ImageWidth and ImageHeight its size, a given DocInfo its angle. Returns the documents
// still in the store; the store is emptied when none is left.
int32_t HandOutDocument(McdResultStore* store, void** pDes, NIDATA& ni, void* pDocInfo);

// Debug dump of a document image of the size in OutImage (gray or colour as the page).
void DumpDocument(const NIDATA& ni, const void* image, const char* name);

// The memory usage lines of a flatbed exit on a closed library with statistics on.
void LogFlatbedMemory(const char* name);
