// Packet streams for the tests of the pipeline threads: a job context whose pipes keep
// their data in memory, packets to write and packets read back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/pipe/packet_header.h"

class PipeJob {
public:
    PipeJob()
    {
        InternalInitializeItem(&item);
        item.dwPipeMemoryUsageDivider = 2;
        item.llPipeDiskModeHardLimit = 1LL << 30;
    }
    ~PipeJob() { InternalDeleteItem(&item); }
    PipeJob(const PipeJob&) = delete;
    PipeJob& operator=(const PipeJob&) = delete;

    // A pipe of the job; sizes in bytes (whole 2 MiB blocks).
    CExtPipe* Pipe(long long llMinimum = 4 << 20, long long llMaximum = 32 << 20)
    {
        pipes.push_back(std::make_unique<CExtPipe>(&item, llMinimum, llMaximum));
        return pipes.back().get();
    }

    CScannerManagerScannerItem item;
    std::vector<std::unique_ptr<CExtPipe>> pipes;
};

struct Packet {
    CExtPipe_PacketHeader header;
    std::vector<BYTE> payload;
};

// Bytes whose value tells their place: byte i of a run started at salt.
inline std::vector<BYTE> Pattern(size_t n, unsigned salt = 0)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<BYTE>((i * 7 + (i >> 8) + salt) & 0xFF);
    return bytes;
}

inline std::vector<BYTE> Slice(const std::vector<BYTE>& bytes, size_t nFrom, size_t nTo)
{
    return std::vector<BYTE>(bytes.begin() + nFrom, bytes.begin() + nTo);
}

inline std::vector<BYTE>& Append(std::vector<BYTE>& to, const std::vector<BYTE>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
    return to;
}

inline Packet ImagePacket(const std::vector<BYTE>& payload, bool blLast = false, DWORD dwEffective = 0xFFFFFFFF)
{
    Packet packet{MakePacketHeader(PIPE_PACKET_IMAGE, 1), payload};
    packet.header.dwSize = static_cast<DWORD>(payload.size());
    packet.header.dwEffectiveSize = dwEffective == 0xFFFFFFFF ? packet.header.dwSize : dwEffective;
    packet.header.blLastImagePacket = blLast ? 1 : 0;
    return packet;
}

inline Packet MarkPacket(DWORD dwType, bool blJobFinished = false)
{
    Packet packet{MakePacketHeader(dwType, 1), {}};
    packet.header.blJobFinished = blJobFinished ? 1 : 0;
    return packet;
}

inline Packet PageInfoPacket(const PageInformation& info)
{
    Packet packet{MakePacketHeader(PIPE_PACKET_PAGE_INFO, 1), std::vector<BYTE>(kPageInfoSize)};
    EncodePageInformation(info, packet.payload.data());
    packet.header.dwSize = kPageInfoSize;
    return packet;
}

inline void WritePackets(CExtPipe* pPipe, const std::vector<Packet>& packets)
{
    for (const Packet& packet : packets) WritePacket(pPipe, packet.header, packet.payload.data());
}

inline Packet ReadOnePacket(CExtPipe* pPipe)
{
    Packet packet;
    pPipe->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(&packet.header));
    packet.payload.resize(packet.header.dwSize);
    if (packet.header.dwSize) pPipe->Read(packet.header.dwSize, packet.payload.data());
    return packet;
}

// Packets of a stream up to and including the release packet that finishes the job.
inline std::vector<Packet> ReadPacketsToJobEnd(CExtPipe* pPipe)
{
    std::vector<Packet> packets;
    do {
        packets.push_back(ReadOnePacket(pPipe));
    } while (!(packets.back().header.dwType == PIPE_PACKET_RELEASE && packets.back().header.blJobFinished));
    return packets;
}

// Every packet the pipe holds now.
inline std::vector<Packet> ReadHeldPackets(CExtPipe* pPipe)
{
    std::vector<Packet> packets;
    while (pPipe->DataSize() > 0) packets.push_back(ReadOnePacket(pPipe));
    return packets;
}

inline std::vector<BYTE> ReadBytes(CExtPipe* pPipe, size_t n)
{
    std::vector<BYTE> bytes(n);
    if (n) pPipe->Read(static_cast<unsigned>(n), bytes.data());
    return bytes;
}

// The image bytes of a stream, and its packet types in order.
inline std::vector<BYTE> ImageBytes(const std::vector<Packet>& packets)
{
    std::vector<BYTE> bytes;
    for (const Packet& packet : packets)
        if (packet.header.dwType == PIPE_PACKET_IMAGE) Append(bytes, packet.payload);
    return bytes;
}

inline std::vector<DWORD> Types(const std::vector<Packet>& packets)
{
    std::vector<DWORD> types;
    for (const Packet& packet : packets) types.push_back(packet.header.dwType);
    return types;
}
