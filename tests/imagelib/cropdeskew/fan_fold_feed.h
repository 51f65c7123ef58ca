// Feeds a fan-fold stream through the continuous-form front end in strips of a given
// height, then flushes, collecting every page it hands out.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/services/allocator.h"
#include "tests/pages/synth/fan_fold_stream.h"

namespace pelvox::cfp {

struct FedPage {
    long width = 0, height = 0, bytesPerLine = 0;
    std::vector<uint8_t> pixels;
};

struct FeedRequest {
    long stripLines = 100;
    float pageInches = 11, overlapTop = 0, overlapBottom = 0;
    long holes = 22, side = 0, crop = 0, disableCutting = 0;
    bool keepPixels = false;
    uint64_t callerBufferBytes = 0;  // a buffer of this size given on every call, else none
    bool handBack = false;           // the buffer the front end made is given back on later calls
};

struct FeedResult {
    std::vector<FedPage> pages;
    std::vector<long> messages;  // one per call that failed
    bool sideIdleAfter = false;
    uint8_t* handedBack = nullptr;  // with handBack, the front end's buffer between calls
};

// One call of the front end with the stream's gray geometry; a page goes to result.
inline long FeedCall(const synth::FanFoldStream& s, const FeedRequest& q, const uint8_t* strip, long lines,
                     long finished, FeedResult* result)
{
    uint8_t* page = q.handBack            ? result->handedBack
                    : q.callerBufferBytes ? static_cast<uint8_t*>(AllocateMemory(nullptr, q.callerBufferBytes, 0))
                                          : nullptr;
    long doGet = 0, w = 0, h = 0, bpl = 0, status = 0;
    const long msg = cfpContFormPaper(q.side, finished, q.crop, q.disableCutting, strip, &page, 8, 0, 0, s.width,
                                      lines, s.width, s.dpi, s.dpi, &doGet, &w, &h, &bpl, q.pageInches, q.holes,
                                      q.overlapTop, q.overlapBottom, &status);
    if (msg != 0) result->messages.push_back(msg);
    if (doGet) {
        FedPage p{w, h, bpl, {}};
        if (q.keepPixels) p.pixels.assign(page, page + size_t(h) * size_t(bpl));
        result->pages.push_back(std::move(p));
    }
    if (q.handBack)
        result->handedBack = page;
    else
        FreeMemory(page);
    return msg;
}

// Strips until the stream ends, then calls without a strip until the side is reset.
inline FeedResult FeedStream(const synth::FanFoldStream& s, const FeedRequest& q)
{
    FeedResult result;
    for (long y = 0; y < s.height; y += q.stripLines) {
        const long lines = std::min<long>(q.stripLines, s.height - y);
        FeedCall(s, q, &s.gray[size_t(y) * size_t(s.width)], lines, 0, &result);
    }
    for (int flush = 0; flush < 64 && cfpCheckImage(int(q.side)) != 0; ++flush)
        FeedCall(s, q, nullptr, 0, 1, &result);
    result.sideIdleAfter = cfpCheckImage(int(q.side)) == 0;
    FreeMemory(result.handedBack);
    result.handedBack = nullptr;
    return result;
}

// Line of the stream where each page after the first begins (overlaps of 0).
inline std::vector<long> CutLines(const synth::FanFoldStream& s, const FeedResult& r)
{
    std::vector<long> cuts;
    long y = s.paperTop;
    for (size_t i = 0; i + 1 < r.pages.size(); ++i) cuts.push_back(y += r.pages[i].height);
    return cuts;
}

}  // namespace pelvox::cfp
