// Packet headers and the page-information payload of the job's pipes.
#include "driver/pipeline/pipe/packet_header.h"

#include <cstring>

#include "driver/pipeline/pipe/ext_pipe.h"

CExtPipe_PacketHeader MakePacketHeader(DWORD dwType, BYTE bADFStatus)
{
    CExtPipe_PacketHeader header;
    // Clears the padding too, since WritePacket sends the struct as raw bytes.
    std::memset(&header, 0, sizeof header);
    header.dwType = dwType;
    header.bADFStatus = bADFStatus;
    return header;
}

CExtPipe_PacketHeader JobFinishedPacket()
{
    CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_RELEASE, 0);
    header.blJobFinished = 1;
    return header;
}

void ReadPacketHeader(CExtPipe* pPipe, CExtPipe_PacketHeader* pHeader)
{
    // On failure the whole header is replaced, so nothing of an incomplete read reaches the
    // caller.
    if (pPipe->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(pHeader))) return;
    *pHeader = JobFinishedPacket();
    pHeader->lStatusLong = pPipe->FailureStatus();
}

void WritePacket(CExtPipe* pPipe, const CExtPipe_PacketHeader& header, const BYTE* pPayload)
{
    pPipe->Write(kPacketHeaderSize, reinterpret_cast<const unsigned char*>(&header));
    // A null payload with a nonzero dwSize still announces those bytes in the header, so the
    // caller must write them itself or the reader loses step.
    if (pPayload && header.dwSize) pPipe->Write(header.dwSize, pPayload);
}

// Packs field by field because the struct has alignment padding after the 2-byte wJPEGDRI: the
// payload is 4+4+4+2+4+4+128 = 150 bytes, with dwBytesPerLine at offset 14. pPayload needs room
// for kPageInfoSize bytes.
void EncodePageInformation(const PageInformation& info, BYTE* pPayload)
{
    BYTE* p = pPayload;
    auto put = [&p](const void* pValue, size_t n) {
        std::memcpy(p, pValue, n);
        p += n;
    };
    put(&info.dwWidth, 4);
    put(&info.dwHeight, 4);
    put(&info.dwSize, 4);
    put(&info.wJPEGDRI, 2);
    put(&info.dwBytesPerLine, 4);
    put(&info.dwScanMode, 4);
    put(info.bTables, sizeof info.bTables);
}

// Must read the fields in the order and sizes EncodePageInformation writes. There is no length
// check here, so the caller makes sure that 150 bytes are present.
PageInformation DecodePageInformation(const BYTE* pPayload)
{
    PageInformation info;
    const BYTE* p = pPayload;
    auto get = [&p](void* pValue, size_t n) {
        std::memcpy(pValue, p, n);
        p += n;
    };
    get(&info.dwWidth, 4);
    get(&info.dwHeight, 4);
    get(&info.dwSize, 4);
    get(&info.wJPEGDRI, 2);
    get(&info.dwBytesPerLine, 4);
    get(&info.dwScanMode, 4);
    get(info.bTables, sizeof info.bTables);
    return info;
}
