// The unit that travels through every pipe of a scan job: a 28-byte header, then the
// payload it announces. Writers keep these rules: a page is a run of image packets (the
// last with blLastImagePacket), optionally a page-information packet, then exactly one
// page boundary (after which the writer calls IncreasePageCount); a sheet ends with a
// release-unit packet, and the one that ends the job has blJobFinished set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qv/qv_types.h"

class CExtPipe;
struct CScannerManagerScannerItem;

enum PipePacketType : DWORD {
    PIPE_PACKET_IMAGE = 0,      // image data; with dwSize 0 the carrier of a status or message
    PIPE_PACKET_EOF = 1,        // page boundary after an end-of-file mark
    PIPE_PACKET_EOS = 2,        // page boundary after an end-of-scan mark
    PIPE_PACKET_EOP = 3,        // page boundary after an end-of-page or blank mark, or without one
    PIPE_PACKET_RELEASE = 4,    // the sheet is done and the unit released
    PIPE_PACKET_PAGE_INFO = 6,  // kPageInfoSize bytes of page information
    PIPE_PACKET_MICR = 7,       // a 24-byte record and 80 characters
};

// Host byte order; the padding carries no meaning.
struct CExtPipe_PacketHeader {
    DWORD dwType;
    BYTE bADFStatus;  // bit 0: paper in the feeder
    BYTE bPadding0[3];
    DWORD dwSize;           // payload bytes that follow
    DWORD dwEffectiveSize;  // bytes of the payload that are image data
    int32_t lStatusLong;    // a status that ends the data
    int32_t lMessageStatusLong;  // a warning that rides along (-MOKU_MULTI_FEED, -MOKU_SKEW_ERROR, QV_STATUS_BLANK_PAGE)
    BYTE blJobFinished;
    BYTE blLastImagePacket;
    BYTE bPadding1[2];
};
static_assert(sizeof(CExtPipe_PacketHeader) == 28, "the packet header is 28 bytes");
static_assert(offsetof(CExtPipe_PacketHeader, dwSize) == 8 && offsetof(CExtPipe_PacketHeader, lStatusLong) == 16 &&
                  offsetof(CExtPipe_PacketHeader, blJobFinished) == 24,
              "packet header layout");

constexpr DWORD kPacketHeaderSize = sizeof(CExtPipe_PacketHeader);
constexpr DWORD kPageInfoSize = 150;

// The image data of an image packet: the transfer that ends a side may carry filler
// behind them, which is read with the packet but is no image.
inline DWORD PacketImageBytes(const CExtPipe_PacketHeader& header)
{
    return header.dwEffectiveSize < header.dwSize ? header.dwEffectiveSize : header.dwSize;
}

// A zeroed header of a type.
CExtPipe_PacketHeader MakePacketHeader(DWORD dwType, BYTE bADFStatus);

// The release-unit packet that finishes a job: type 4, blJobFinished 1, all else 0.
CExtPipe_PacketHeader JobFinishedPacket();

// Writes a header and its payload of header.dwSize bytes (none when pPayload is null).
void WritePacket(CExtPipe* pPipe, const CExtPipe_PacketHeader& header, const BYTE* pPayload);
// Reads one header, waiting for it. A pipe closed before a whole header arrived reads as
// the packet that finishes the job, so that its reader ends as on the real one; a pipe
// that a failure closed (CExtPipe::Fail) gives that packet the failure's status.
void ReadPacketHeader(CExtPipe* pPipe, CExtPipe_PacketHeader* pHeader);

// The page-information payload: width, height, size (4 bytes each), JPEG restart
// interval (2), bytes per line, scan mode (4 each), then the two 64-byte quantisation
// tables, all in host byte order.
struct PageInformation {
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwSize;
    WORD wJPEGDRI;
    DWORD dwBytesPerLine;
    DWORD dwScanMode;
    BYTE bTables[128];
};
void EncodePageInformation(const PageInformation& info, BYTE* pPayload);
PageInformation DecodePageInformation(const BYTE* pPayload);
