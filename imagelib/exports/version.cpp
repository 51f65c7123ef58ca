// The library's version text, kept in read-only data behind its marker, and its export.
#include <cstring>

#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"

namespace {
// Hands out the version text as the tail of one marker string, shared by the export and the log
// line; this head serves only for its length, so it must match the marker's opening characters.
constexpr char kVersionMarkerHead[] = "Veltro Version:";
}

extern "C" __attribute__((used)) const char kVeltroVersionMarker[] = "Veltro Version:1, 1, 253, 0";

const char* VeltroVersionText() { return kVeltroVersionMarker + sizeof(kVersionMarkerHead) - 1; }

extern "C" int32_t GetVeltroVersion(int32_t size, char* buffer)
{
    if (!buffer || size < 1) return 0;
    const char* text = VeltroVersionText();
    size_t len = std::strlen(text);
    // One byte stays reserved for the terminator: size 5 copies "1, 1" and returns 5.
    if (len > size_t(size - 1)) len = size_t(size - 1);
    std::memcpy(buffer, text, len);
    buffer[len] = '\0';
    // Size 1 leaves just the terminator and answers 0.
    return len == 0 ? 0 : int32_t(len + 1);
}

void LogLocationLine()
{
    char directory[512];
    GetLibraryDirectory(sizeof(directory), directory);
    MDBG(kLogPlain, "", "", "***** Location of Veltro : %s\n", directory);
}

void LogVersionLine()
{
    MDBG(kLogPlain, "", "", "***** Veltro version : %s\n", VeltroVersionText());
}
