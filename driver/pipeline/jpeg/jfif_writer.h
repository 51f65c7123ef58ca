// The JFIF writer: collects a page of the scanner's JPEG data (bare entropy-coded data,
// or pieces with the scanner's own header) and turns it, on its final call, into one
// baseline JFIF stream; for one-bit pages it puts a JBIG header in front instead. The
// same module gives the quantisation tables sent to the scanner for its on-board JPEG
// and the restart interval of a strip.
//
// No lock: each caller thread owns its record.
#pragma once

// The writer's record. The caller clears it before a page and sets the page facts;
// the in fields and nAdobe belong to the writer.
struct _JFIF {
    unsigned char* pJFIF;  // after the final call: the stream's first byte
    int nJFIFSize;         // stream bytes; while collecting it counts the 1024-byte reserve
    int nJFIFMemSize;
    int nBitPerPixel;      // 24, 8 or 1
    int nWidth;
    int nHeight;
    int nHeightStrip;      // lines of one strip (restart interval)
    int nResolutionX;
    int nResolutionY;
    int nSampling;         // colour: 0 1x1, 1 2x1, 2 1x2, 3 2x2
    int nDRI;              // restart interval in MCUs, 0 none
    int nZigzagTables;     // the tables are already in zigzag order
    unsigned char* pLumaTable;    // 64 entries
    unsigned char* pChromaTable;  // 64 entries
    int nAdobe;            // the scanner's header had an APP14 segment
    struct {
        unsigned char* pJFIFMem;  // owned
        int nHasHeader;
        int nRSTCount;
        int nHeightPos;
        int nDRINumPos;
    } in;
};
static_assert(sizeof(_JFIF) == 104, "the writer's record is 104 bytes");

// Results of the writer besides 1 (success).
enum QVJFIFResult : int {
    QVJFIF_OK = 1,
    QVJFIF_WRONG_PARAMETER = -1,
    QVJFIF_NOT_SUPPORTED = -3,
    QVJFIF_WRONG_SEQUENCE = -4,
    QVJFIF_LOW_MEMORY = -5,
    QVJFIF_BAD_MCU_COUNT = -8,
};

constexpr int kJfifReserve = 1024;

// Fills both 64-byte tables (natural order) for the scanner's JPEG of a page of
// nDocWidth x nDocHeight pixels; nSize 2 to 10 picks coarser to finer tables. 1 or -1.
int QVJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight,
                     unsigned char* pLumaTable, unsigned char* pChromaTable);

// MCUs of one strip of nHeightStrip lines into *pnDRI. 1; -1 (bad argument or a strip
// that is no whole MCU row count; *pnDRI 0); -3 for one-bit data (*pnDRI 0); -8 when
// the count exceeds 65535 (*pnDRI holds it).
int QVJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI);

// nDoWriteHeader 0 appends a piece; 1 appends the piece (when nECSDataSize > 0) and
// finishes the stream into pJFIF/nJFIFSize. 1 or a QVJFIFResult. A failure keeps the
// buffer for QVJFIFFree; a failed final call leaves no usable stream.
int QVJFIFWrite(_JFIF* pJFIF, unsigned char* pECSData, int nECSDataSize, int nDoWriteHeader);

// Frees the buffer and clears the whole record; NULL is ignored.
void QVJFIFFree(_JFIF* pJFIF);

// value big-endian into p[0], p[1].
void PutWordBuffer(unsigned short value, unsigned char* p);

// The driver status of a writer result: -8, -3, -1 give -2005; -7, -4, -2 give -2999;
// -6, -5 give -2006; any other value 0.
long AnalyzeQVJFIFWriterErr(int nError);
