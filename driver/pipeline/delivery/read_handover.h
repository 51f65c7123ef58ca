// The read hand-over: turns the unit stream of a job's read pipes (packet headers and
// their payloads) into page bytes for the delivery thread. A request fills a buffer of a
// given size with the page's bytes, consuming headers as it meets them, pads the buffer
// once the page has ended, and reports end of page, end of file, end of scan, a status or
// a message.
//
// Thread contract: only the delivery thread calls ReadScanInternal and the two header
// steps; EndPage and EndJob call ReadScanWithdrawBuffer once that thread is joined. The
// read state lives in the job context and needs no lock; each pipe read blocks under the
// pipe's own lock until its bytes are there.
#pragma once

#include "driver/pipeline/pipe/packet_header.h"
#include "qv/qv_types.h"

class CExtPipe;
struct CScannerManagerScannerItem;

struct READSCAN_PARAM {
    BYTE* pBuffer;      // front buffer; null drops the front bytes
    BYTE* pBufferRear;  // rear buffer when both sides are read at once; may be null
    DWORD dwBufferSize;  // out: one unit when a unit across an end went through the buffer
    DWORD dwEffectiveSize;  // out: page bytes placed (padding not counted)
    int blEOP;
    int blEOF;  // a piece of a long page ended
    int blEOS;
    long long lStatusLong;   // out: always 0 (the caller fetches the job's status)
    long long lMessageLong;  // out: a message that ended the read, else 0
    // In: when not 0, whole units of this many bytes (lines) that lie in one block of the
    // read pipe are handed over where they are, one run a request; a unit across a
    // block's or a packet's end is read into the buffer alone.
    DWORD dwInPlaceUnit;
    const BYTE* pInPlace;    // out: that run (dwEffectiveSize bytes), or null: the bytes are in pBuffer
    CExtPipe* pInPlacePipe;  // out: the pipe the run lies in
};

// 1 when the buffer was filled normally (or a run handed over in place); 0 when a status
// (the job's lStatusCode) or a message stopped it. Unfilled bytes are zero, or the
// background colour after the end of a fixed-length page. A header that is not there yet
// when the request must not wait for it (block size 0, after the first header) ends the
// request with success and the rest zero-filled; dwEffectiveSize tells how many bytes are
// real.
int ReadScanInternal(CScannerManagerScannerItem* pItem, READSCAN_PARAM* pParam);

// Read at most one packet header and advance the read stage. 1, or 0 when the header
// carried a status (kept as the job's last status) or no header could be read yet.
int GetImageToBufferPageScan(CScannerManagerScannerItem* pItem);
int GetImageToBufferContinuousScan(CScannerManagerScannerItem* pItem);

// Fills a buffer with a background colour by the application's scan mode and depth:
// pColour holds red, green, blue (or a gray value first). Bytes left over by the pixel
// size are not written.
void EOPPadding(CScannerManagerScannerItem* pItem, BYTE* pBuffer, DWORD dwLength, const BYTE* pColour);

// Takes a run handed over in place out of its pipe, once the caller is done with it.
void ReadScanTakeInPlace(READSCAN_PARAM* pParam);

// Drops the bytes still pending in the current packet (both pipes when the sides are
// read at once).
void ReadScanWithdrawBuffer(CScannerManagerScannerItem* pItem);

// Shared with the page end, which meets the same packets.
void TracePacketHeader(const char* pszSide, const CExtPipe_PacketHeader& header);
// The 24-byte MICR record and 80 characters of a type-7 packet, into the job context;
// false (the record cleared) when the pipe ends before them.
bool ReadMICRData(CScannerManagerScannerItem* pItem, CExtPipe* pPipe);
// The 150-byte page information of a type-6 packet, into the job context; false (the
// context untouched) when the pipe ends before it.
bool ReadPageInformation(CScannerManagerScannerItem* pItem, CExtPipe* pPipe);
