// The JFIF writer: collects a page of the scanner's JPEG data (bare entropy-coded data,
// or chunks with the scanner's own header) and turns it, on its final call, into one
// baseline JFIF stream; for one-bit pages it puts a JBIG header in front instead. The
// same module gives the quantisation tables sent to the scanner for its on-board JPEG
// and the restart interval of a strip.
//
// No lock: each caller thread owns its record.
#pragma once

#include "imagelib/jpeg/jpg_jfif_chunks.h"

// The driver's dialect of the collector.
extern const JfifDialect kDriverJfif;

// Results of the writer besides 1 (success).
enum QVJFIFResult : int {
    QVJFIF_OK = 1,
    QVJFIF_WRONG_PARAMETER = -1,
    QVJFIF_OTHER_CODING = -2,  // the scanner's data are corrupt: a later piece's header is not the page's
    QVJFIF_NOT_SUPPORTED = -3,
    QVJFIF_WRONG_SEQUENCE = -4,
    QVJFIF_LOW_MEMORY = -5,
    QVJFIF_BAD_MCU_COUNT = -8,
};

// Fills both 64-byte tables (natural order) for the scanner's JPEG of a page of
// nDocWidth x nDocHeight pixels; nSize 2 to 10 picks coarser to finer tables. 1 or -1.
int QVJFIFGetQuantTb(int nSize, int nChannels, int nSampling, int nDocWidth, int nDocHeight,
                     unsigned char* pLumaTable, unsigned char* pChromaTable);

// MCUs of one strip of nHeightStrip lines into *pnDRI. 1; -1 (bad argument or a strip
// that is no whole MCU row count; *pnDRI 0); -3 for one-bit data (*pnDRI 0); -8 when
// the count exceeds 65535 (*pnDRI holds it).
int QVJFIFGetDRI(int nSampling, int nBitPerPixel, int nWidth, int nHeightStrip, int* pnDRI);

// nDoWriteHeader 0 appends a chunk; 1 appends the chunk (when nECSDataSize > 0) and
// finishes the stream into pJFIF/nJFIFSize. 1 or a QVJFIFResult. A failure keeps the
// buffer for QVJFIFFree; a failed final call leaves no usable stream.
int QVJFIFWrite(_JFIF* pJFIF, unsigned char* pECSData, int nECSDataSize, int nDoWriteHeader);

// The writer result of a collector status; traces the failure.
int QVJFIFResultOf(JfifStatus s);

// Frees the buffer and clears the whole record; NULL is ignored.
void QVJFIFFree(_JFIF* pJFIF);

// value big-endian into p[0], p[1].
void PutWordBuffer(unsigned short value, unsigned char* p);

// The driver status of a writer result: -8, -3, -1 give -MOKU_PARAMETER_CHECK_ERROR; -7, -4, -2 give -MOKU_UNKNOW_ERROR;
// -6, -5 give -MOKU_ALLOCATE_MEMORY_FAILED; any other value 0.
long AnalyzeQVJFIFWriterErr(int nError);
