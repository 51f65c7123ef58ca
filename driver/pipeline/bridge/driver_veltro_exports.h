// The image-library entry points that the driver library implements itself around its
// compiled-in services and JPEG codec: its own counted initialisation and debug set-up,
// its version text, a JPEG decoder that also reads the Exif block, and crop calls that
// pass the page through. Exported under the image library's names.
//
// No lock here: the library keeps process-wide state, and the driver reaches these only
// through CVeltro, which serialises every call.
#pragma once

#include <cstdint>

#include "veltro/lifecycle_exports.h"
#include "veltro/nidata.h"

// The driver's own definitions of the lifecycle exports (prototypes in
// veltro/lifecycle_exports.h) behave so:
// - InitializeLib is counted: the first call (count 0 or below) resets the JPEG codec
//   and its crop jobs. 0.
// - TerminateLib counts down; reaching 0 (or at 0 already) resets the codec again. 0.
// - SetDebugMode sets the library's debug word and folder ('/' appended; empty or NULL:
//   "./"; a non-zero word creates the folder). 0.
// - IdentifyProductSetting: no product settings in the driver, logs "Bypass"; 0,
//   *pStatus 0.
// - GetVeltroVersion copies min(size, length) characters of the build's version text
//   into a cleared buffer and returns that count (terminated only when size exceeds the
//   length); 0 for NULL or size below 1.
// FreeMemory is the image library's own, compiled in with its services.

extern "C" {
// The driver's export only, so declared here: JpegDecoder, then (on success, with a
// source, a size and pExif) the stream's Exif Software and Artist texts into pExif (an
// EXIFInfo, 512 bytes, handed in as plain bytes).
int64_t JpegDecoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, char* pExif, uint64_t* pulJpegSize,
                        int64_t* pStatus);
}

// nKZSetDebugMode: set once the debug settings were made.
bool VeltroDebugSettingsMade();
