// The image-library entry points that the driver library implements itself around its
// compiled-in services and JPEG codec: its own counted initialisation and debug set-up,
// its version text, a JPEG decoder that also reads the Exif block, and crop calls that
// pass the page through. Exported under the image library's names.
//
// No lock here: the library keeps process-wide state, and the driver reaches these only
// through CVeltro, which serialises every call.
#pragma once

#include <cstdint>

#include "imagelib/interface/services/nidata.h"

extern "C" {
// Counted: the first call (count 0 or below) resets the JPEG codec and its crop jobs. 0.
int64_t InitializeLib(const char* pReserved);
// Counts down; reaching 0 (or at 0 already) resets the codec again. 0.
int64_t TerminateLib();
// The library's debug word and folder ('/' appended; empty or NULL: "./"; a non-zero
// word creates the folder). 0.
int64_t SetDebugMode(uint32_t level, const char* path);
// No product settings in the driver: logs "Bypass"; 0, *pStatus 0.
int64_t IdentifyProductSetting(const char* id, void* dataFile, int64_t* pStatus);
// Copies min(size, length) characters of the build's version text into a cleared buffer and
// returns that count (terminated only when size exceeds the length); 0 for NULL or
// size below 1.
int32_t GetVeltroVersion(int32_t size, char* buffer);
// JpegDecoder, then (on success, with a source, a size and pExif) the stream's Exif
// Software and Artist texts into pExif (an EXIFInfo, 512 bytes).
int64_t JpegDecoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, char* pExif, uint64_t* pulJpegSize,
                        int64_t* pStatus);
}

// nKZSetDebugMode: set once the debug settings were made.
bool VeltroDebugSettingsMade();
