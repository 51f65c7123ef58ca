// JPEG crop jobs (module JPGKZJpegCrop): a page handed over as strips, each a complete
// JFIF stream or raster lines, collected under a job id (stream_slots.h: never given
// twice in a process, until 255 more jobs began) until its output is asked for. Pages
// left part way share eight slots; a ninth reclaims the least recently used. JPEG
// strips are not decoded on input: each strip's entropy-coded data joins the current
// input block as one more restart interval, so a block is itself a baseline JFIF stream
// of many strips. Raw pages of 32 inches or more, and every raw page in compact mode,
// are turned into JPEG batches as they arrive.
//
// No lock: the tables are process-wide and the library's callers serialise their calls.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

struct RequestStrip;

constexpr uint8_t kKZMaxJobId = 8;
constexpr int32_t kKZMaxBlockLines = 65520;  // the SOF0 height field is 16 bits wide

// One input block: a JFIF stream of one or more strips, or raster lines.
struct JpgImage {
    int32_t nStrips;           // JPEG strips in the block (raw blocks keep 0)
    int32_t bSealed;           // no further strip may join
    uint8_t* pMemory;          // nMemorySize usable bytes and 1024 spare behind them
    int32_t nMemorySize;
    int32_t nImageSize;        // bytes used
    int32_t nLines;
    int32_t nFirstStripLines;
    int32_t nHeightPos;        // offset of the SOF0 height field (JPEG blocks)
    int32_t nHeaderSize;       // bytes of a JPEG block's header, SOI to the end of SOS
    JpgImage* pNext;
};

// The job record of one id.
struct JPGCrop {
    JpgImage* pFirst;
    int32_t bIsJpeg;
    int32_t bDirectJpegOut;    // the blocks may be handed out as they are
    int32_t nChannels;         // bytes per pixel of the stored image
    int32_t nDepth;            // bits per sample, always 8
    int32_t nChannelSeq;
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nImageWidth;
    int32_t nImageHeight;      // lines collected so far
    int32_t nImageWidthStep;
    int32_t nImageStripNum;    // input blocks
    int32_t nRangeTop, nRangeLeft, nRangeRight, nRangeBottom;
    int32_t nRangeWidth, nRangeHeight, nRangeBytesPerLine;
    int32_t nNowPosOfImage;    // next page line to hand out
    uint8_t* pLineBuffer;      // raw lines waiting to become a JPEG batch
    int32_t nBufferLines;
    int32_t nBatchLines;
};

// Releases the job *pbyJPGImageId names, then takes a new id into the byte. (-4000,
// -1015) when every id is held (byte 0); (-4007, -1013) for NULL.
int64_t jpgKZAssignedImageId(uint8_t* pbyJPGImageId, int64_t* plStatus);
// Releases the job of *pbyJPGImageId (every job with bAll, and the lines the sides'
// next pages skip) and sets a given byte to 0.
void jpgKZReset(uint8_t* pbyJPGImageId, int64_t bAll);
// The job of id stays past its call: it takes a slot (the least recently used job
// reclaimed when all are taken).
void jpgKZKeepJob(uint8_t id);
// Ends the job of id; the caller's byte keeps naming it, so its later calls are refused.
void jpgKZEndJob(uint8_t id);
// Calls with a source the job of id had since it began, whichever crop export made
// them (a page may go through both); NULL for an id without a job.
int64_t* jpgKZSourceCalls(uint8_t id);
// A new block of nImageSize bytes linked in front of pImage (NULL: at the end); NULL
// for a size below 1, an id without a job or exhausted memory.
JpgImage* jpgKZCreateImage(uint8_t byJPGImageId, int32_t nImageSize, JpgImage* pImage);
// Room for nAddSize more bytes (always a new memory for 0). 1, or 0 (block unchanged).
int32_t jpgKZDoJpegResize(JpgImage* pImage, int32_t nAddSize);

// Adds one strip: a JFIF stream (lIsJpeg; geometry arguments ignored) or lHeight raw
// lines lWidthStep apart. A strip refused or short of memory leaves the job's blocks as
// they were (the record's fields may need putting back); a failure while lines are
// turned into JPEG batches ends the job (jpgKZEndJob).
int64_t jpgKZSetInput(uint8_t* pbyId, int64_t lIsRearSide, int64_t lIsJpeg, int64_t lDoDirectJpegOut,
                      int64_t lIsCompactMode, int64_t lIsJpegOut, uint8_t byJpegQuality, const uint8_t* pSrc,
                      uint64_t ulSrcJFIFSize, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth,
                      int64_t lHeight, int64_t lWidthStep, int64_t lResolutionX, int64_t lResolutionY,
                      int64_t* pStatus);
// The job's input as it stood before a strip joined it, so that a call failing after
// the join can take the strip out again.
struct JpgJoinMark {
    JpgImage* last = nullptr;  // the last block then; NULL: none
    JpgImage block{};          // its fields then
    uint8_t lastByte = 0;      // its last byte then (a JPEG block's end of image)
    uint8_t height[2] = {};    // its frame height field then (JPEG blocks)
};
JpgJoinMark jpgKZMarkJoin(const JPGCrop& job);
// Takes out what joined the job's blocks since the mark, for strips kept as they came
// (not turned into JPEG batches): the blocks made since are released and the mark's
// block has its fields and bytes back. The job record itself is the caller's to put
// back.
void jpgKZUndoJoin(JPGCrop& job, const JpgJoinMark& mark);

// Closes the input: raw lines still waiting become the last JPEG batch (a failure ends
// the job).
int64_t jpgKZFinishInput(uint8_t* pbyId, int64_t lIsRearSide, int64_t lIsJpegOut, uint8_t byJpegQuality,
                         int64_t* pStatus);

// Crops one whole page (JFIF when ScanMode has 0x80, else the raster InImage describes)
// into *pDes as JFIF or raster. Pages of 42 inches or more, and pages the crop and
// deskew engine has no memory for, are cropped by content range instead (status -1035
// for the lack of memory). The request (request lines of a continuous crop) keeps its
// own kind: a page assembled from JFIF strips is cropped as raster, its request still
// decoded as JFIF; a request whose lines have another width or depth than the page's
// offers none, as no request does.
int64_t jpgKZJpegCrop(int64_t lIsContScan, int64_t lDoDirectJpegOutput, const uint8_t* pSrc, uint64_t ulSrcJFIFSize,
                      const RequestStrip& request, uint8_t** pDes, uint64_t* pulDesJFIFSize, NIDATA* pNi, void* pExtra,
                      int64_t* pStatus);
// The next output of the job InternalUse names; status -1036 while strips remain.
int64_t jpgKZJpegCropStrip(int64_t lIsContScan, const RequestStrip& request, uint8_t** pDes,
                           uint64_t* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi, void* pExtra,
                           int64_t* pStatus);

// Lines of the next strip that the strip-wise engine took with the last page of a side
// (0 front, 1 rear); they are skipped on the side's next page. Kept apart from the job
// records, so that they outlive the page's job.
int64_t& jpgKZRequestLines(int64_t side);
void jpgKZClearRequestLines();

// The range of the whole page, before any of it is handed out.
void jpgKZSetWholeRange(JPGCrop& job);

// The job record of an id; NULL for an id the table does not hold.
JPGCrop* jpgKZJobOf(uint8_t id);
