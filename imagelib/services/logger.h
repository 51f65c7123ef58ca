// The library's text log and debug dumps, steered by one process-wide debug word:
//   bits 0-27  log level (0 = off)
//   bit 29     memory statistics of the allocator
//   bit 30     debug images and raw dumps
//   bit 31     trace class: a message whose level carries bit 31 is written at any level
// With the word 0 (the default) nothing is written and no file is touched. Log files and
// dumps go into the debug directory, and only where trusted_file.h allows: a directory
// that others may write to, or a link in place of a file, loses the message or dump.
// No lock: the library's callers serialise their calls.
#pragma once

#include <cstdint>

constexpr uint32_t kDebugLevelMask = 0x0FFFFFFF;
constexpr uint32_t kDebugMemoryStats = 0x20000000;
constexpr uint32_t kDebugImages = 0x40000000;
constexpr uint32_t kDebugTrace = 0x80000000;

// Message levels used across the library.
constexpr uint32_t kLogPlain = 1;              // version and location lines
constexpr uint32_t kLogExport = 0x80000001;    // entry, exit and error lines
constexpr uint32_t kLogStep = 0x80000002;      // resets and minor steps
constexpr uint32_t kLogDetail = 0x80000003;    // parameter detail
constexpr uint32_t kLogInner = 0x80000004;
constexpr uint32_t kLogAlloc = 0x80000005;
constexpr uint32_t kLogSettings = 0x80000007;  // per-scanner settings
constexpr uint32_t kLogConfig = 0x80000009;    // configuration reader

// Room for the debug directory, and for the directory joined with a file name; a
// directory or path that does not fit skips the message or dump.
constexpr int kDebugPathMax = 1024;

// The file name part of a source path, for the "[%s:%d] %s" head of log lines.
constexpr const char* VeltroSourceName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') name = p + 1;
    return name;
}

// Fills the "[%s:%d] %s" head of a log line: MDBG(kLogExport, "", "", "[%s:%d] %s In\n", VELTRO_HERE).
#define VELTRO_HERE VeltroSourceName(__FILE__), __LINE__, __func__

// The debug word and directory.
uint32_t GetDebugLevel();
void SetDebugLevel(uint32_t word);
// NULL after a directory that did not fit (nothing is written then).
const char* GetDebugPath();
// Sets the directory text as given; returns false, and leaves no usable directory,
// for NULL or a text that does not fit.
bool SetDebugPath(const char* path);

// Writes one message to DebugPath/logName ("DebugLog.Log" for an empty name) when the
// word allows the level: its low 28 bits at least the level's, or both carry bit 31.
// The prefix is written first, without arguments; then the format with the arguments.
void MDBG(uint32_t level, const char* logName, const char* prefix, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// True when MDBG would write a message of this level.
bool LogLevelAllows(uint32_t level);

// Colour kinds of a dumped image: 1 one bit per pixel, 2 8-bit gray, 4 24-bit colour;
// other kinds write nothing.
// Writes the image as an uncompressed TIFF file DebugPath/name when bit 30 is set and
// the word's low 16 bits reach the level's low 16 bits.
void MDBG_IMG(uint32_t level, const void* image, int32_t width, int32_t lines,
              int32_t bytesPerLine, uint32_t kind, uint32_t xRes, uint32_t yRes,
              const char* name);
// The same for an image given as an array of line pointers.
void MDBG_IMGRows(uint32_t level, const uint8_t* const* rows, int32_t width, int32_t lines,
                  int32_t bytesPerLine, uint32_t kind, uint32_t xRes, uint32_t yRes,
                  const char* name);
// Writes size bytes of data to DebugPath/name when bit 30 is set and the word's low
// 28 bits reach the level.
void MDBG_RAWLv(uint32_t level, const void* data, uint32_t size, const char* name);

// Milliseconds of the monotonic clock while the debug word is not 0 (0 when the clock
// cannot be read); with the word 0 *ms is left untouched.
void MGetTickCount(int64_t* ms);

// Why path is no debug directory, or NULL when it is one: only an absolute path of an
// existing folder is, so that nothing lands in the front end's working directory.
// "empty", "not an absolute path", "missing", "not a folder", "out of reach", "not a
// private folder of the user" (trusted_file.h) or "not writable by the user".
const char* DebugFolderProblem(const char* path);
// Copies a non-NULL path into the debug directory; a directory that DebugFolderProblem
// refuses leaves none: nothing is written.
void SetFixedFolder(const char* path);
// Sets the debug word, then SetFixedFolder(path).
void DebugVarInitilize(uint32_t word, const char* path);

// Home directory of the real user from the password database, kept after the first
// success; empty for the superuser or an unknown user. size includes the terminator.
void GetHomeDirectory(char* buffer, int size);
// Replaces the kept home directory (tests; "" stands for the superuser's); NULL forgets
// it so it is looked up again.
void OverrideHomeDirectory(const char* directory);

// Uncompressed little-endian TIFF of one strip. bits 1, 8 or 24 with samples 1 or 3.
// Returns 0 (also when the file cannot be created), SS_BITSUNSUPPORTED for a missing
// image or a size of 0 or less, SS_NOTSUPPORT for other bits or samples.
int64_t WriteTiff(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                  int32_t bitsPerSample, int32_t samplesPerPixel, uint32_t xRes,
                  uint32_t yRes, const char* path);

// The same file for the toolkit's raw dumps, which log a refusal under their own name.
int64_t WriteTiff2(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                   int32_t bitsPerSample, int32_t samplesPerPixel, uint32_t xRes,
                   uint32_t yRes, const char* path);

// 1 on a big-endian host, else 0.
int IsBigEndianHost();
