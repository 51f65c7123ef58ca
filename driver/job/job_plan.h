// The plan of a scan job: what the job start derives from the device-side parameter,
// sizes and creates for the job (flags, chains, buffers, pipes, threads), fixed until
// the job end releases it, and the wiring it hands each pipeline thread.
#pragma once

#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"

class CExtPipe;
class CImageProcess;

constexpr DWORD kMaxJobPipes = 16;

// The pipes one pipeline thread reads and writes; a side it does not carry is null.
struct ThreadPipes {
    CExtPipe* pFrontInput;
    CExtPipe* pRearInput;
    CExtPipe* pFrontOutput;
    CExtPipe* pRearOutput;
};

struct JobPlan {
    // Job mode and thread plan.
    BYTE blContinuousScan;
    BYTE blBatchScan;
    BYTE blDeviceJpeg;
    BYTE blIRUV;
    BYTE blDirectJpeg;
    BYTE blMultiFeedContinue;
    BYTE blSkewDetect;
    BYTE blR2EOPStyle;
    BYTE blDuplex;
    BYTE blDeMuxDuplex;
    BYTE blEOFStyleRear;
    BYTE blDuplexInterleave;
    BYTE blSkipFrontPipe;
    BYTE blJpegDecode;
    BYTE blJpegEncode;
    BYTE bJobFlags;
    BYTE bThreadPlan;
    DWORD dwDeMuxValue;  // the duplex transfer mode
    DWORD dwDeMuxDuplexUnit;
    // Line-image chains.
    CImageProcess* pImageProcessFront;
    CImageProcess* pImageProcessRear;
    CImageProcess* pImageProcessIRUV;
    // Sizing.
    DWORD dwPipeMemoryUsageDivider;
    long long llPipeDiskModeHardLimit;
    DWORD dwBatchScanPageRangeMin;
    DWORD dwBatchScanPageRangeMax;
    long long llBatchScanDisableThreshold;
    long long llDevicePageSize;
    DWORD dwTransferSize;
    DWORD dwImageBufferSize;
    // The buffers below are new[] allocations; EndJob frees them with delete[].
    BYTE* pAllocBuffer;  // 16 transfers: front I/O, rear I/O, image buffer
    BYTE* pIOBufferFront;
    BYTE* pIOBufferRear;
    BYTE* pImageBufferFront;
    BYTE* pAPBuffer;
    BYTE* pJpegDecodeBuffer;
    BYTE* pJpegEncodeBuffer;
    BYTE* pIRUVAllocBuffer;
    BYTE* pIRUVBuffer0;
    BYTE* pIRUVBuffer1;
    BYTE* pIRUVBuffer2;
    // The pipes of the thread plan (null when the plan has none; the read pipes are the
    // I/O pipes when the plan makes no read pipe); pPipes lists every pipe made, in
    // creation order, for deletion.
    CExtPipe* pFrontIOPipe;
    CExtPipe* pRearIOPipe;
    CExtPipe* pFrontReadPipe;
    CExtPipe* pRearReadPipe;
    CExtPipe* pFrontDeDuplexPipe;
    CExtPipe* pRearDeDuplexPipe;
    CExtPipe* pIRPipe;
    CExtPipe* pUVPipe;
    CExtPipe* pImageProcessInputPipe;
    CExtPipe* pFrontJpegDecodePipe;
    CExtPipe* pRearJpegDecodePipe;
    CExtPipe* pFrontJpegEncodePipe;
    CExtPipe* pRearJpegEncodePipe;
    CExtPipe* pPipes[kMaxJobPipes];

    // Each pipeline thread's wiring, set from the plan's pipes when they are made. The
    // I/O thread writes pFrontIOPipe and pRearIOPipe, the IR/UV splitter holds its
    // channels in pIRPipe and pUVPipe, and the delivery reads pFrontReadPipe and
    // pRearReadPipe.
    ThreadPipes deDuplexPipes;
    ThreadPipes deIRUVPipes;
    ThreadPipes jpegDecodePipes;
    ThreadPipes imageProcessPipes;
    ThreadPipes jpegEncodePipes;

    // The job's threads (0 when not running).
    QV_THREAD hIOThread;
    QWORD dwIOThreadId;
    QV_THREAD hImageProcessThread;
    QWORD dwImageProcessThreadId;
    QV_THREAD hDeDuplexThread;
    QWORD dwDeDuplexThreadId;
    QV_THREAD hDeIRUVThread;
    QWORD dwDeIRUVThreadId;
    QV_THREAD hJpegDecodeThread;
    QWORD dwJpegDecodeThreadId;
    QV_THREAD hJpegEncodeThread;
    QWORD dwJpegEncodeThreadId;
};
