// The I/O thread's working state: what it derived at job set-up, the state it keeps across
// sheets and the flags of the sheet it reads. Private to the I/O thread's files.
#pragma once

#include <cstdint>
#include <string>

#include "driver/device/models/inquiry_view.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/packet_header.h"
#include "qv/qv_types.h"

class CExtPipe;
class IoObject;
struct CScannerManagerScannerItem;

// A failing device step inside the thread: 0 job set-up, 1 sheet set-up, 3 a release in
// continuous scan (2 is the reading stage that the current stage reports).
enum IOThreadStage : int32_t { IOSTAGE_JOB_SETUP = 0, IOSTAGE_SHEET_SETUP = 1, IOSTAGE_READ = 2, IOSTAGE_RELEASE = 3 };

// How a sheet is read, from ScanMethod and the duplex transfer mode.
enum class SheetStyle {
    kSimplex,        // front buffer only
    kRearOnly,       // ScanMethod 5: the device's rear data into the front pipe
    kBothBuffers,    // duplex mode 0 (or above 7): rear bytes follow in the rear pipe
    kInterleaved,    // duplex modes 1 to 3: one stream into the front pipe
    kSeparatePages,  // duplex modes 4 and 5: front and rear as pages in turn
    kEOF,            // duplex mode 6: sides switch at each end mark
    kZA310,          // duplex mode 7: transfer chunks alternate between the sides
};

constexpr long long kUnknownPageSize = 1234567;

struct IoJob {
    CScannerManagerScannerItem* pItem;
    IoObject* pIo;
    CScanner* pScanner;
    SCANPARAMETER_VER200 device;
    BYTE bInquiry[kInquiryDataSize];
    DWORD dwInquiryLength;
    DWORD dwBytesPerLine;
    DWORD dwFormat;      // top byte of the device ScanMode
    DWORD dwDuplexMode;  // meaningful for ScanMethod 4
    SheetStyle style;
    bool blFeeder;
    bool blPagePerSheet;  // pages counted per sheet
    bool blForwardMultiFeed;
    bool blContinuous;
    bool blReadMode;
    DWORD dwMaxScanCount;  // 0: no limit
    DWORD dwPageCounter;
    IOThreadStage stage;
    std::string dumpName;  // device name for the raw dumps

    // R2 end-of-page carry-over: bytes of the next sheet at this offset of the buffers.
    DWORD dwCarryOffset;
    DWORD dwCarrySize;

    // Styles whose transfers go whole into one packet of each pipe read the scanner's
    // bytes into room reserved in the pipes; where the room is not in one block, the
    // I/O buffers serve. The front room begins with the packet header's place.
    bool blReadsIntoPipes;
    BYTE* pRoomFront;
    BYTE* pRoomRear;

    // Duplex mode 3 pads a short last front unit to a whole unit before its rear unit: a
    // sheet read to its size carries this filler in its last transfer. A sheet sent in
    // pieces pads the last unit of every piece: each piece's filler is owed on top of the
    // sheet's bytes, and the sheet's last unit lies where its last piece ends.
    DWORD dwSheetFiller;  // of a sheet sent whole
    DWORD dwLastFiller;   // of the sheet being read, as its pieces have come so far
    long long llPieceStream;  // bytes of both sides read in the current piece
    long long llSideBefore;   // bytes of a side in the sheet's earlier pieces

    // The sheet being read.
    long long llRemaining;
    bool blNoCut;  // reads are not cut to the remaining size
    bool blEOP, blEOS, blEOF, blBlank, blMultiFeed, blReadGood, blUserCancel, blIOError, blHWCancel;
    long lDeviceStatus;
    long long llDelivered;   // bytes delivered for the current page (modes 4 and 5)
    long long llFrontPage;   // bytes the last front page delivered (the rear's size in modes 4, 5)
    DWORD dwSideCounter;     // EOF style: even front, odd rear
    bool blToggleFront;      // ZA310 style: true front
    bool blFrontEnded, blRearEnded;

    InquiryView Inquiry() const { return InquiryView(bInquiry, dwInquiryLength); }
    bool Feature(DWORD n) const { return pScanner->GetFeature(n); }
    bool IsRearPageOfSeparatePages() const { return style == SheetStyle::kSeparatePages && dwPageCounter % 2 == 0; }
};

// Sets the job up from the context (no device exchange).
void PrepareIoJob(IoJob* pJob, CScannerManagerScannerItem* pItem);

// The header of a packet as the thread writes it: the feeder status of the job.
CExtPipe_PacketHeader IoPacket(const IoJob& job, DWORD dwType);

// Writes a packet, and appends image bytes to the side's raw dump at trace level 3.
void WriteIoPacket(IoJob& job, CExtPipe* pPipe, const CExtPipe_PacketHeader& header, const BYTE* pPayload);
// The same for a packet whose payload was read into room the pipe reserved (ReserveWrite
// of header and payload): puts the header in front of it and commits both.
void CommitIoPacket(IoJob& job, CExtPipe* pPipe, const CExtPipe_PacketHeader& header, BYTE* pRoom);

// Reads one sheet (or, in the continuous scan, its run of pages). Throws IOThreadStage.
void ReadSheet(IoJob& job);

// The page-information packet and the page boundary to a pipe, with IncreasePageCount.
void WritePageEnd(IoJob& job, CExtPipe* pPipe, DWORD dwBoundaryType, int32_t lMessage);
