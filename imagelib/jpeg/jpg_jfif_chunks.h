// One JFIF stream collected from JPEG chunks (bare entropy-coded data, or chunks with a
// header of their own) in one growing buffer: the first chunk leaves room for the header,
// each further chunk replaces the previous end marker by a restart marker (or joins on
// directly; a chunk with a header of its own joins only as a restart interval of the
// page's coding), and finishing writes the header in front of the data. The driver's writer
// and the codec's wrapper are two entry points over this core; a JfifDialect holds what
// tells them apart.
//
// No lock: each caller owns its record.
#pragma once

// The collector's record. The owner zeroes it before the first chunk and sets the page
// facts; the in fields and nAdobe belong to the collector.
struct _JFIF {
    unsigned char* pJFIF;  // after finishing: the stream's first byte
    int nJFIFSize;         // stream bytes; while collecting it counts the 1024-byte reserve
    int nJFIFMemSize;
    int nBitPerPixel;      // 24, 8 (or 1 where the dialect writes JBIG)
    int nWidth;
    int nHeight;
    int nHeightStrip;      // lines of one strip (restart interval)
    int nResolutionX;
    int nResolutionY;
    int nSampling;         // colour luminance factors, in the dialect's coding
    int nDRI;              // restart interval in MCUs
    int nZigzagTables;     // the tables are already in zigzag order
    unsigned char* pLumaTable;    // 64 entries
    unsigned char* pChromaTable;  // 64 entries
    int nAdobe;            // APP14 instead of APP0
    struct {
        unsigned char* pJFIFMem;  // owned
        int nHasHeader;
        int nRSTCount;
        int nHeightPos;
        int nDRINumPos;
    } in;
};
static_assert(sizeof(_JFIF) == 104, "the collector's record is 104 bytes");

constexpr int kJfifReserve = 1024;

// kOtherCoding: a later chunk with a header of its own whose data would not decode
// under the page's header as under their own.
enum class JfifStatus { kOk, kWrongParameter, kNotSupported, kWrongSequence, kLowMemory, kBadMcuCount, kOtherCoding };

struct JfifDialect {
    int samplingCodes[4];    // the record's nSampling for luminance factors 1x1, 2x1, 1x2, 2x2
    const char* comment;     // text of the COM segment
    int commentLength;
    int endSearch;           // a chunk's EOI lies within its last bytes
    bool lastEndMarker;      // the last EOI there ends the chunk (else the first)
    int headerScanLimit;     // bytes of a carried header walked after SOI; 0: up to SOS
    bool jbig;               // one-bit pages get a JBIG header
    bool stripInMcuRows;     // a restart strip is whole MCU rows (else a multiple of 16 lines)
    bool negativeRestartSet; // a negative restart interval counts as set
};

// Appends a chunk of n > 0 bytes; with n 0 only makes sure the buffer exists. A refused
// chunk leaves the collected data as they were.
JfifStatus JfifAddChunk(_JFIF* r, const JfifDialect& d, const unsigned char* p, int n);
// Writes the header in front of the data; pJFIF and nJFIFSize then give the stream. A
// failure other than a restart count found too large leaves no usable stream.
JfifStatus JfifFinish(_JFIF* r, const JfifDialect& d);
// MCUs of one strip of nStrip lines into *pCount: 0 on kWrongParameter and
// kNotSupported (one-bit data), the count on kBadMcuCount (above 65535).
JfifStatus JfifStripMcuCount(const JfifDialect& d, int nSampling, int nBits, int nWidth, int nStrip, int* pCount);
// Frees the buffer and zeroes the record.
void JfifRelease(_JFIF* r);
// True when a restart interval joins the chunks.
bool JfifRestartSet(const _JFIF& r, const JfifDialect& d);
