// The codec's job record: one decoding or encoding job with its header facts, tables
// and the entropy-coded data as a list of segments, one per restart interval.
#pragma once

#include "imagelib/jpeg/jpg_tables.h"

#include <cstdint>

// Zero bytes kept behind the data of every segment buffer, so that the decoder's
// look-ahead behind the last data byte stays inside the buffer.
constexpr uint32_t kEcsPadding = 16;

// One entropy-coded segment; data are unstuffed (no 00 after FF).
struct JPGECS {
    uint8_t* data;        // capacity + kEcsPadding bytes, owned by the node
    uint32_t size;        // bytes of data once closed (while writing: bytes so far)
    uint32_t capacity;    // bytes the buffer holds before its padding
    uint32_t position;    // encoder: bytes completed; decoder: byte of the bit reader
    int32_t bitOffset;    // bits used in the current byte (0..7)
    int32_t mcuCount;     // MCUs decoded from this segment so far
    int32_t dcPred[4];    // DC predictors, one per component
    JPGECS* next;
};

struct JpgFastTables;

struct JPGJob {
    uint8_t* output;         // finished stream of an encoding job
    uint32_t size;           // its length
    int32_t compact;
    JPGECS* firstSegment;
    JPGECS* currentSegment;
    int32_t segmentCount;
    int32_t currentSegmentIndex;
    int32_t nextLine;        // decoding: the first line of the strip that continues the job
    uint8_t* stream;         // decoding: a copy of the stream the job was parsed from,
    uint32_t streamLength;   // which a later strip must bring byte for byte
    int32_t restartInterval;
    int32_t bytesPerPixel;
    int32_t channelSeq;
    int32_t nf;
    int32_t precision;
    int32_t width;
    int32_t height;
    int32_t xResolution;
    int32_t yResolution;
    int32_t adobe;           // 1: components are R, G, B without colour transform
    int32_t frameMarker;     // 0xC0 once a baseline frame is set
    int8_t h[4];
    int8_t v[4];
    int8_t hUp[4];
    int8_t vUp[4];
    int32_t mcuWidth;
    int32_t mcuHeight;
    int8_t quantSlot[4];
    JPGQuantTable* quant[4];
    int8_t dcSlot[4];
    JPGHuffTable* dc[4];
    int8_t acSlot[4];
    JPGHuffTable* ac[4];
    uint8_t* zeroPosition;   // decoding only
    JpgFastTables* fastTables;  // decoding only: look-up tables of dc/ac, built at the first strip
};

// Frees everything the job holds and sets it to its cleared state (numbers 0, MCU
// 8 x 8, every slot -1).
void jpgResetJpeg(JPGJob* job);
