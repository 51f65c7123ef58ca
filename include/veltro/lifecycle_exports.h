// The library's lifecycle, version and memory exports. Opening and closing are
// counted: only the first InitializeLib reads Veltro.ini and resets the engines, only
// the last TerminateLib resets them again and drops the memory statistics.
//
// Threads: the library has no lock of its own, and its callers serialise their calls,
// with one exception. The crop exports on feeder pages may be called on two threads at
// once: DeskewCropCont, GetDeskewCropContImage, DeskewCrop and SwitchBackground (ScanType
// other than 0), Merge2Side, and the JPEG crops (JpegCrop, JpegCropEx, JpegCropCont,
// JpegCropContEx). Each waits until no other thread holds the crop engine and holds it
// for all its work on the state the crop exports share, so two such calls run one after
// the other and answer what they answer alone; a call of one thread between another
// thread's calls of a job is a call between them as the job's headers say (the library
// holds one analysed DeskewCropCont strip at a time). No other export, nor these on
// flatbed pages, may run while any call runs.
//
// Memory: an image export that gives up because memory ran out answers SS_LOWMEMORY with
// the status ERR_LOWMEMORY; it has then released every block it allocated, left *pDes, the block
// given and the page as they were, and throws nothing. A call that copes with less
// memory answers what it answers with memory, or a status that says the result is
// another (as the JPEG crop's ERR_CROPBYCONTENTRANGE).
//
// Streams: some exports keep state between calls: ContFormPaper's form of a side,
// DeskewCropCont's page with GetDeskewCropContImage, Merge2Side's sheets, a JPEG crop's
// page (JpegCrop, JpegCropEx, JpegCropCont, JpegCropContEx), JpegDecoder's strips of a
// page, and what waits for GetMultipleImage. Each export's header says how its stream
// begins, ends and is dropped; what follows holds wherever it says nothing else.
//  - A call that fails leaves its stream as it was, so the same call given again
//    answers what it would have. Where an export's header says a failure ends its
//    stream, every later call of it answers SS_ILLEGALDATA / ERR_STREAMENDED. Two
//    streams differ: a MultiStream or flatbed page drops what waited when it begins,
//    so after it fails nothing waits; a continuous form cannot be told from the next
//    one, so a form left part-way is continued by the next strips of its side until
//    the caller drops it (form_and_book_exports.h).
//  - A call naming a job or stream the library no longer holds (emptied by the last
//    TerminateLib, released, reclaimed when its slots are full, replaced by a new page)
//    is refused with SS_ILLEGALDATA / ERR_STREAMENDED, *pDes as given.
//  - The JPEG exports name their jobs by a one-byte id (OutImage.InternalUse) that comes
//    back only after 255 later jobs of the export's kind began; until then such a call
//    never answers with another stream's data, and a call that does not continue its
//    stream (a strip at another line or of another shape) is refused with
//    SS_ILLEGALDATA / ERR_STREAMENDED too. What the byte leaves open: a record kept
//    while 255 later jobs began may name a new job of the same shape standing where
//    its own stood, and continues it.
//  - GetMultipleImage names none: it hands out what the last MultiStream or flatbed
//    DeskewCrop page left (page_output_exports.h).
//
// The exports below answer only the codes each names.
#pragma once

#include "veltro/c_interface.h"

#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Always 0. The text argument is accepted and not read.
int64_t InitializeLib(const char* arg);
// Always 0. Releases the engines' caches on every call, MultiStream's outputs among
// them, whichever of the library's users opened it: fetch them before any TerminateLib.
// The last one ends every stream, the flatbed documents included, and every crop
// caller's job: each starts its next side as the first document of a job.
int64_t TerminateLib(void);
// Sets the debug word and directory ('/' appended; empty: the library's directory; a
// new directory is created with mode 0700 while the word is not 0). 0, or
// SS_BITSUNSUPPORTED for a NULL path (nothing changed).
int64_t SetDebugMode(uint32_t level, const char* path);
// Resets the product settings and hands the carrier-sheet type to its engine. 0;
// *pStatus (when given) becomes 0.
int64_t IdentifyProductSetting(const char* id, void* dataFile, int64_t* pStatus);
// Writes the version text cut to size - 1 characters and a zero; returns the bytes
// written including the zero, 0 for a NULL buffer, a size below 1, or size 1.
int32_t GetVeltroVersion(int32_t size, char* buffer);
// Releases a block that the library allocated; NULL is allowed; always 0. The
// caller's pointer is not cleared.
int64_t FreeMemory(void* block);
#ifdef __cplusplus
}
#endif
