// Test helper: a one-stage (or few-stage) chain fed a page in packets of whole lines.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "driver/pipeline/stages/image_process.h"
#include "driver/device/models/stage_parameters.h"

using Bytes = std::vector<BYTE>;

class StageRunner {
public:
    template <class Record>
    StageRunner(DWORD dwStageId, const Record& record)
    {
        CImageProcess_InitializeParameter request{dwStageId, &record};
        blInitialized = chain.Initialize(1, &request);
    }

    // Resets the chain for a new page and feeds the page in packets of linesPerPacket
    // lines of lineBytes each (0: the whole page at once); returns the joined output.
    Bytes Page(const Bytes& page, size_t lineBytes, size_t linesPerPacket = 0)
    {
        EXPECT_TRUE(chain.Reset());
        const size_t packet = linesPerPacket ? linesPerPacket * lineBytes : page.size();
        Bytes out;
        for (size_t at = 0; at < page.size(); at += packet) {
            const size_t size = page.size() - at < packet ? page.size() - at : packet;
            const Bytes part = Packet(Bytes(page.begin() + at, page.begin() + at + size));
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // One Process call; the input is an exact-size copy so a read past it is caught.
    Bytes Packet(const Bytes& input)
    {
        const BYTE* pOut = nullptr;
        DWORD dwSize = 0;
        const bool ok = chain.Process(input.data(), DWORD(input.size()), &pOut, &dwSize);
        EXPECT_TRUE(ok) << "status " << chain.lLastError;
        return ok ? Bytes(pOut, pOut + dwSize) : Bytes();
    }

    CImageProcess chain;
    bool blInitialized = false;
};

// The same page fed whole and in packets of 1, 2, 3 and 7 lines gives the same bytes.
inline void ExpectSameInAnyPackets(StageRunner& runner, const Bytes& page, size_t lineBytes)
{
    const Bytes whole = runner.Page(page, lineBytes);
    for (size_t lines : {1, 2, 3, 7})
        EXPECT_EQ(runner.Page(page, lineBytes, lines), whole) << lines << " lines per packet";
}

// A page of the given size whose bytes follow a simple pattern with no period of 8.
inline Bytes PatternPage(size_t size, unsigned salt = 7)
{
    Bytes page(size);
    unsigned v = salt;
    for (auto& b : page) {
        v = v * 1103515245u + 12345u;
        b = static_cast<BYTE>(v >> 16);
    }
    return page;
}
