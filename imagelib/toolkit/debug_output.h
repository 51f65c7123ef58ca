// The toolkit's debug support: a processor-time interval timer and stopwatch, debug
// file names in the library's debug directory, TIFF dumps through two replaceable
// callback slots, a histogram plotted as an image, text log writers, and formatters that
// double every '%' so their output can serve as a format. Names and lines are formed
// with bounded formatting into kDebugPathMax buffers; a name that does not fit skips
// its file. The slots and clock marks are process-wide and unguarded.
#pragma once

#include <cstdint>
#include <cwchar>

#include "imagelib/services/logger.h"
#include "imagelib/toolkit/records.h"

// 1 when more than limitMs x 1000 clock ticks passed since the slot's previous call
// (slots 0 and 1); the slot then holds the current reading.
int32_t zrTimerExpired(int32_t slot, int32_t limitMs);

// The group's two argument-less entry points, kept for callers that probe the debug
// support: the first always succeeds (0), the second always reports it unavailable
// (ZR_ERR_STATE, -3). Nothing in the library calls them.
int32_t zrDebugIdle();
int32_t zrDebugUnavailable();

// marks[0] start, marks[1] stop. Action 1 starts, 2 stops, 4 appends "label seconds"
// to the file, 8 stops and appends. -5 when not enabled, -4 for another action.
int32_t zrLogElapsed(int32_t enabled, int64_t marks[2], int32_t action, const char* path,
                     const char* label);

// Writes the debug directory and then, by mode: 1 name; 2 "_" name; 4 and 8 the number
// in four digits, "_", name. Another mode leaves the buffer as it was; a path that does
// not fit kDebugPathMax (or no usable directory) leaves it empty. Returns the buffer.
char* zrDebugFileName(char* buffer, int32_t mode, int32_t number, const char* name);

using ZRImageDumpFn = int32_t (*)(const uint8_t* pixels, int32_t width, int32_t height,
                                  uint16_t resolution, int32_t bits, int32_t mode,
                                  int32_t number, const char* name);
using ZRFileDumpFn = ZRImageDumpFn;

// Bits 1, 8 or 24 go to WriteTiff under zrDebugFileName(mode, number, name); other
// depths and names that do not fit write nothing. 0.
int32_t zrDumpImageDefault(const uint8_t* pixels, int32_t width, int32_t height, uint16_t resolution,
                           int32_t bits, int32_t mode, int32_t number, const char* name);
// The raw-dump default: the same file through WriteTiff2. 0.
int32_t zrWriteFileDefault(const uint8_t* data, int32_t width, int32_t height, uint16_t resolution,
                           int32_t bits, int32_t mode, int32_t number, const char* name);
int32_t zrDumpImageObject(const ZRImage* image, int32_t mode, int32_t number, const char* name);

// Copies width x height bytes into *dumpBuffer (copy mode 1 new, 2 grown, under tag),
// turns value into replacement and every other byte b into b x scale / 1000, and writes
// it as 8-bit gray numbered 0. -5 when not enabled; the copy's failure (-2, -4) stops it
// before anything is mapped or written.
int32_t zrDumpImage(int32_t enabled, int32_t pool, const uint8_t* source, uint8_t** dumpBuffer,
                    int32_t width, int32_t height, uint16_t resolution, uint8_t value,
                    uint8_t replacement, int32_t scale, int32_t copyMode, const char* name,
                    ZROwnerTag tag);

// NULL restores the default; returns the function now in the slot.
ZRImageDumpFn zrSetImageDumpCallback(ZRImageDumpFn fn);
ZRFileDumpFn zrSetFileDumpCallback(ZRFileDumpFn fn);
ZRFileDumpFn zrFileDumpCallback();

struct ZRHistogramPlot {
    int32_t width, height;
    int32_t sizeMode;          // 1: width 1001, 4: the number of values, 8: height 1001, 0x20: the largest value
    int32_t columnStep, rowStep;
    int32_t gridMode;          // 1/4 column steps 100/10, 8/0x20 row steps 100/10
    uint8_t gridGrey;
    const int32_t* values;
    int32_t valueCount;
    int32_t lowIndex, highIndex, indexRangeMode;
    int32_t lowCount, highCount, countRangeMode;
};

// Draws the histogram as an 8-bit bar chart and hands it to the raw-dump slot. -20 when
// not enabled, -11 for an empty plot, -2 when the plot cannot be allocated. Bars whose
// index falls outside the values are left empty; a step of 0 or less draws no grid lines.
int32_t zrPlotHistogram(int32_t enabled, int32_t pool, const ZRHistogramPlot& plot, const char* name);
// The same with a BIG5 name, turned into the platform's UTF-8 for the file name.
// -17 when the converter cannot be opened, -18 when the name does not convert.
int32_t zrPlotHistogramBig5(int32_t enabled, int32_t pool, const ZRHistogramPlot& plot,
                            const char* big5Name);

// Appends one line to the file in the debug directory: "[tag_y] " when prefix is set,
// then the formatted message (cut at kDebugPathMax). -15 when the file cannot be opened.
int32_t zrLogWrite(const char* file, const char* tag, int32_t prefix, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t zrLogWriteLine(const char* file, const char* tag, int32_t prefix, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Wide twins: the file name, tag and message are written as UTF-8.
// -17 / -18 when the converter cannot be opened / the text does not convert.
int32_t zrLogWriteW(const wchar_t* file, const wchar_t* tag, int32_t prefix, const wchar_t* format, ...);
int32_t zrLogWriteLineW(const wchar_t* file, const wchar_t* tag, int32_t prefix, const wchar_t* format, ...);

// Formats into a 256-character work buffer, then copies to destination (n places, the
// terminator included) with every '%' doubled; a '%' meeting exactly two places is
// dropped and ends the copy. NULL when n is 0 or less.
char* zrFormatEscaped(char* destination, int32_t n, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same with wide characters and a work buffer of 1024.
wchar_t* zrFormatEscapedW(wchar_t* destination, int32_t n, const wchar_t* format, ...);
