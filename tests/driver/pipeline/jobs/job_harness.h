// A job context on the emulated scanner: the driver opened through the QV API, a scan
// request put into the model object, the job started with StartJob, and the job's pipes
// read back packet by packet.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "driver/api/api_frame.h"
#include "driver/api/job_context.h"
#include "driver/api/job_steps.h"
#include "qv/qv_api.h"
#include "driver/device/models/scanner.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/pipe/packet_header.h"
#include "tests/emulator/emulator_control.h"
#include "tests/pages/page_render.h"

namespace jobs {

namespace emu = pelvox::emulator_control;

constexpr DWORD kCallerId = 0x00004321;

struct Packet {
    CExtPipe_PacketHeader h;
    std::vector<BYTE> payload;
    std::vector<BYTE> rear;  // the rear bytes that follow an image packet in the rear pipe
};

// The pattern content of one side as the emulator renders it.
inline std::vector<BYTE> PatternSide(uint32_t salt, DWORD dwPixels, DWORD dwLines, DWORD dwBits, int sheet, int side)
{
    pelvox::pages::ContentChoice c;
    c.kind = pelvox::pages::ContentKind::kPattern;
    c.salt = salt;
    return pelvox::pages::RenderPage(c, pelvox::pages::Geometry{dwPixels, dwLines, dwBits, 300}, sheet, side);
}

// The image bytes of a run of packets (front payloads, or the rear bytes).
inline std::vector<BYTE> ImageBytes(const std::vector<struct Packet>& v, bool blRear = false);

// A gray (8-bit) or colour (24-bit) request of pixels x lines at 300 dpi.
inline SCANPARAMETER_VER200 Request(WORD wMethod, DWORD dwPixels, DWORD dwLines, bool blColour = false)
{
    SCANPARAMETER_VER200 p;
    std::memset(&p, 0, sizeof p);
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.Width = dwPixels;
    p.Length = dwLines;
    p.XRes = p.YRes = 300;
    p.PixelNum = dwPixels;
    p.LineNum = dwLines;
    p.BitsPerPixel = blColour ? 24 : 8;
    p.BytesPerLine = dwPixels * p.BitsPerPixel / 8;
    p.ScanMode = blColour ? 4 : 2;
    p.ScanMethod = wMethod;
    p.CtrlMode = 0x2;
    return p;
}

inline std::vector<BYTE> ImageBytes(const std::vector<Packet>& v, bool blRear)
{
    std::vector<BYTE> out;
    for (const Packet& p : v) {
        if (p.h.dwType != PIPE_PACKET_IMAGE) continue;
        const std::vector<BYTE>& b = blRear ? p.rear : p.payload;
        out.insert(out.end(), b.begin(), b.begin() + std::min<size_t>(b.size(), p.h.dwEffectiveSize));
    }
    return out;
}

class EmulatedJob : public testing::Test {
protected:
    // Opens the first device of the profile; the request goes to the model object.
    void Open(const std::string& profile)
    {
        ASSERT_TRUE(emu::Present()) << "the stand-in libusb is not loaded";
        ASSERT_TRUE(emu::LoadProfile(profile)) << profile;
        ASSERT_EQ(QVInitializeDriver(kCallerId), 0);
        ASSERT_EQ(QVInitializeDevice(kCallerId, nullptr, &dwHandle), 0);
        pItem = FindJobContext(&dwHandle);
        ASSERT_NE(pItem, nullptr);
        emu::ClearLog();
    }

    bool Start(const SCANPARAMETER_VER200& request)
    {
        SCANPARAMETER_UNION u;
        u.V200 = request;
        pItem->pScanner->SetAPScanParameter(&u);
        return StartJob(pItem) == 1;
    }

    void TearDown() override
    {
        if (pItem && pItem->blJobStarted) {
            if (!blJobFinished) DrainToJobEnd();
            EndJob(pItem);
        }
        QVTerminateDriver(kCallerId);
    }

    // Waits up to two seconds for a flag the I/O thread raises (waiting between sheets,
    // ended); the caller asserts it.
    static void WaitFor(const std::atomic<BYTE>& flag)
    {
        for (int i = 0; i < 2000 && !flag; ++i) usleep(1000);
    }

    // The next packet of the front read pipe, with its payload and, in a job whose rear
    // read pipe carries headerless rear bytes, those bytes.
    Packet Next(bool blRearBytes = false)
    {
        Packet p;
        CExtPipe* pFront = pItem->pFrontReadPipe;
        pFront->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(&p.h));
        if (p.h.dwSize) {
            p.payload.resize(p.h.dwSize);
            pFront->Read(p.h.dwSize, p.payload.data());
            if (blRearBytes && p.h.dwType == PIPE_PACKET_IMAGE) {
                p.rear.resize(p.h.dwSize);
                pItem->pRearReadPipe->Read(p.h.dwSize, p.rear.data());
            }
        }
        if (p.h.dwType >= PIPE_PACKET_EOF && p.h.dwType <= PIPE_PACKET_EOP) pFront->DecreasePageCount();
        if (p.h.dwType == PIPE_PACKET_RELEASE && p.h.blJobFinished) blJobFinished = true;
        return p;
    }

    // Packets up to and with the release unit of one sheet.
    std::vector<Packet> Sheet(bool blRearBytes = false)
    {
        std::vector<Packet> v;
        do v.push_back(Next(blRearBytes));
        while (v.back().h.dwType != PIPE_PACKET_RELEASE);
        return v;
    }

    void DrainToJobEnd()
    {
        const DWORD m = pItem->dwDeMuxValue;
        while (!blJobFinished) Next(pItem->pRearReadPipe && (m == 0 || (m >= 1 && m <= 3) || m > 7));
    }

    // The packet types of a sheet as a short text, e.g. "0 6 3 4".
    static std::string Types(const std::vector<Packet>& v)
    {
        std::ostringstream s;
        for (size_t i = 0; i < v.size(); ++i) s << (i ? " " : "") << v[i].h.dwType;
        return s.str();
    }

    // The commands the device saw: opcode, then the data-type code of reads and sends or
    // the argument of reserve and release ("E6/2", "A8/0060", "E8").
    static std::vector<std::string> Commands()
    {
        std::vector<std::string> out;
        std::istringstream in(emu::Log());
        std::string line;
        while (std::getline(in, line)) {
            const size_t at = line.find("cmd=");
            if (at == std::string::npos) continue;
            std::string token = line.substr(at + 4, 2);
            const size_t code = line.find("code=0x", at);
            const size_t arg = line.find("arg=", at);
            if (code != std::string::npos) token += "/" + line.substr(code + 7, 4);
            else if (arg != std::string::npos && token != "E3") token += "/" + line.substr(arg + 4, 1);
            out.push_back(token);
        }
        return out;
    }

    static std::string Join(const std::vector<std::string>& v)
    {
        std::string s;
        for (const std::string& t : v) s += (s.empty() ? "" : " ") + t;
        return s;
    }

    DWORD dwHandle = 0;
    CScannerManagerScannerItem* pItem = nullptr;
    bool blJobFinished = false;
};

}  // namespace jobs
