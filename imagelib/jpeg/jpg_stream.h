// Byte layout of the codec's JFIF streams: the writer that assembles a stream from an
// encoding job, the parser that fills a decoding job, the marker finders, and the Exif
// APP1 segment with its two text tags.
#pragma once

#include "imagelib/jpeg/jpg_job.h"
#include "veltro/exif_info.h"

#include <cstdint>

// Big-endian ("MM") and little-endian ("II") readers and the big-endian writer; each
// reads or writes at *pos and advances it.
uint32_t jpgGetWordMM(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetDWordMM(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetWordII(const uint8_t* buffer, uint32_t* pos);
uint32_t jpgGetDWordII(const uint8_t* buffer, uint32_t* pos);
void jpgPutWordMM(uint32_t value, uint8_t* buffer, uint32_t* pos);
void jpgPutDWordMM(uint32_t value, uint8_t* buffer, uint32_t* pos);

// Writes the whole stream of an encoding job into the job's output buffer and sets its
// size. 1, -2 (no job, or no frame marker), -6 (no segments) or -9.
int32_t jpgWriteJFIFInfo(JPGJob* job);
// Writes the stream's marker segments from SOI to SOS (as jpgWriteJFIFInfo does) at out,
// or only measures them when out is NULL; their length goes to *length. 1, or -2 for a
// missing argument or a job without frame marker (*length then covers SOI to COM/DQT).
int32_t jpgWriteJFIFHeader(const JPGJob* job, uint8_t* out, uint32_t* length);
// Parses a stream into a cleared job. 1, -2, -4 (not baseline), -9 or -302.
int32_t jpgReadJFIFInfo(JPGJob* job, const uint8_t* stream, uint32_t length, int32_t infoOnly);
// Next marker byte at or after *pos (0 for a stuffed FF 00); *pos is left behind it.
// -1 when fewer than two bytes are left or no marker follows.
int32_t jpgReadJpegTag(const uint8_t* stream, uint32_t* pos, uint32_t length);
// As jpgReadJpegTag; for a marker with a segment the 16-bit length is stored in
// *segmentLength (position not moved past it). SOI, EOI and -1 return at once.
int32_t jpgReadJpegTagSize(const uint8_t* stream, uint32_t* pos, uint32_t* segmentLength,
                           uint32_t length);
// Writes the Exif APP1 segment at *pos and advances it. 1, or -2 for a null argument.
int32_t jpgWriteEXIFAPP1(const EXIFInfo* info, uint8_t* buffer, uint32_t* pos);
// Bytes jpgWriteEXIFAPP1 writes for this record.
uint32_t jpgEXIFAPP1Size(const EXIFInfo* info);
