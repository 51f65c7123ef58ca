// The library's configuration file Veltro.ini, read from the library's own directory.
// Section [Veltro] holds the library-wide settings; a scanner's section [<Model>] may
// name a series section through ModelSeries whose keys take precedence. The file is
// opened, read and closed by every lookup; nothing of it is cached.
#pragma once

#include <cstdint>

constexpr const char* kVeltroIniName = "Veltro.ini";
constexpr const char* kVeltroSection = "Veltro";
// Longest text value the library reads (DEBUGPATH, ModelSeries); buffers hold one more.
constexpr int32_t kIniTextMax = 260;

// The directory of the loaded library with a trailing '/', into buffer (n bytes with
// the terminator). Returns its length, 0 when it cannot be found, when n is 0 or when it
// does not fit. Found once per process from /proc/self/maps and kept.
uint32_t GetLibraryDirectory(uint32_t n, char* buffer);

// Replaces the kept library directory (tests and embedders point the library at
// another configuration folder); NULL forgets it so it is found again.
void OverrideLibraryDirectory(const char* directory);

// Reads keyName of [sectionName] of fileName in the library's directory. cType 'i': a
// 32-bit integer into pValue, *pLen set to 4. cType 's': text into pValue, which holds
// *pLen + 1 bytes; *pLen is the limit on entry and the copied length on return.
// Returns 0 when found, ERR_NODATA when the section or key is missing,
// SS_BITSUNSUPPORTED for missing arguments or another cType, SS_ILLEGALDATA when the
// directory cannot be found or the file cannot be opened or is not a regular file of at
// most kConfigFileMaxBytes (a FIFO or device there is passed over without waiting; the
// log says why).
int64_t ReadIniFile(const char* fileName, const char* sectionName, const char* keyName,
                    void* pValue, int32_t* pLen, char cType);

// The per-scanner lookup, first hit wins: the key in the series section that
// [strPIDVID] names through ModelSeries, the key in [strPIDVID], the key in [Veltro].
// An empty strPIDVID only looks in [Veltro]. Returns 0 when found,
// SS_ILLEGALINPUTBUFFER for missing arguments, else the result of the last lookup.
int64_t ReadScannerSettings(const char* strFileName, const char* strPIDVID,
                            const char* strKeyName, void* pValue, int32_t* pLen, char cType);

// The zero-terminated section name of a record's Model field (24 characters that the
// caller may fill without a terminator).
struct ModelName {
    char text[25];
};
ModelName ModelNameOf(const char (&model)[24]);
