// The continuous-form cutter: checks, the side's line buffer, the top edge, and the page.
#include "imagelib/cropdeskew/cfp_cutter.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cleanup/common_helpers.h"
#include "imagelib/cropdeskew/cfp_cut_position.h"
#include "imagelib/cropdeskew/cfp_log.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"

namespace {

int Refuse(int result, const char* text)
{
    CFP_LOG(kCfpLogError, "Error!! %s\n", text);
    return result;
}

// Bytes a pixel of a sequence code: 1 for gray, 3 for the three-byte layouts, else 4.
int ChannelsOfSequence(unsigned sequence)
{
    if (sequence == 0) return 1;
    return (sequence == 1 || sequence == 3) ? 3 : 4;
}

int CheckCall(const CFPInfo* info, const CfpStrip& st, const CfpPageOut& out)
{
    if (st.nHeight < 0 || !info || !out.pDes || !out.pnDoGetDesImage || !out.pnDesWidth || !out.pnDesHeight ||
        !out.pnDesWidthStep || info->nSide > 1)
        return Refuse(kCdcWrongParameters, "Wrong parameters.");
    const unsigned seq = unsigned(st.nColorSeq), seqDes = unsigned(out.nColorSeqDes);
    // The channel count must match the layout: the page copy reads pixels by the layout.
    if (st.nDepth != 8 || seq > 5 || seqDes > 5 || st.nChannels != ChannelsOfSequence(seq) ||
        !((seq != 0 && seqDes != 0) || seq == seqDes) || st.nResolutionX < 50 || st.nResolutionY < 50 ||
        int64_t(st.nChannels) * st.nWidth > st.nWidthStep)
        return Refuse(kCdcNotSupported, "Not support mode.");
    return kCdcOk;
}

void ClampOverlap(int32_t& lines, int oneInch)
{
    if (lines >= 0 && lines < oneInch) return;
    lines = lines < 0 ? 0 : oneInch;
    CFP_LOG(kCfpLogError, "Warning!! Reset the parameter.\n");
}

// The side's lines stay from strip to strip until the side is reset.
bool AllocateLines(CFPSide& s, int64_t lines, uint8_t** block)
{
    const uint64_t bytes = uint64_t(lines) * uint64_t(s.nWidthStep);
    *block = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, bytes, kAllocZeroFill));
    if (!*block) CFP_LOG(kCfpLogError, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(bytes));
    KeepAcrossCalls(*block);
    return *block != nullptr;
}

// A new document takes the strip's geometry; a later call must keep it.
int StartOrGrow(CFPSide& s, const CFPInfo& info, const CfpStrip& st, const CfpLengths& len)
{
    const int above = len.Y(2) + info.nOverlappedT, L = info.nPaperLength;
    if (s.nImageStatus == 0) {
        KZCFPReset(info.nSide);
        if (st.nWidth < len.X(1)) return Refuse(kCdcWrongParameters, "Wrong parameters.");
        s.nChannels = st.nChannels;
        s.nColorSeq = unsigned(st.nColorSeq);
        s.nWidth = st.nWidth;
        s.nWidthStep = st.nWidthStep;
        s.nResolutionX = st.nResolutionX;
        s.nResolutionY = st.nResolutionY;
        s.nOverlappedT = info.nOverlappedT;
        s.nOverlappedB = info.nOverlappedB;
        s.nCapacity = std::max(info.nOverlappedT + L + info.nOverlappedB + len.Y(3) + len.Y(2), st.nHeight);
        s.nHeadroom = above;
        if (!AllocateLines(s, int64_t(above) + s.nCapacity, &s.pBuffer)) return kCdcNoMemory;
        s.nImageStatus = 1;
        s.pImage = s.pBuffer + int64_t(above) * s.nWidthStep;
        return kCdcOk;
    }
    if (st.nWidth != s.nWidth || st.nChannels != s.nChannels || unsigned(st.nColorSeq) != s.nColorSeq ||
        st.nResolutionX != s.nResolutionX || st.nResolutionY != s.nResolutionY ||
        info.nOverlappedT != s.nOverlappedT || info.nOverlappedB != s.nOverlappedB)
        return Refuse(kCdcWrongParameters, "Wrong parameters. The document's geometry changed.");
    cfpCompactSide(&s);
    if (int64_t(s.nLines) + st.nHeight <= int64_t(s.nCapacity) - info.nOverlappedT) return kCdcOk;
    const int64_t capacity = int64_t(s.nLines) + st.nHeight + info.nOverlappedT + info.nOverlappedB + len.Y(3) + len.Y(2);
    if (capacity > INT32_MAX) return Refuse(kCdcNoMemory, "- Memory allocated. The document is too long.");
    uint8_t* grown = nullptr;
    if (!AllocateLines(s, above + capacity, &grown)) return kCdcNoMemory;
    std::memcpy(grown, s.pBuffer, size_t(above + s.nCapacity) * size_t(s.nWidthStep));
    FreeMemoryInternal(s.pBuffer);
    s.pBuffer = grown;
    s.pImage = grown + int64_t(above) * s.nWidthStep;
    s.nCapacity = int(capacity);
    return kCdcOk;
}

void Append(CFPSide& s, const CfpStrip& st)
{
    if (st.nHeight <= 0 || !st.pSrc) return;
    const size_t bytes = size_t(std::min(st.nWidthStep, s.nWidthStep));
    for (int y = 0; y < st.nHeight; ++y)
        std::memcpy(s.pImage + int64_t(s.nLines + y) * s.nWidthStep, st.pSrc + int64_t(y) * st.nWidthStep, bytes);
    s.nLines += st.nHeight;
}

// The paper's top edge, looked for until found; line 0 moves onto it.
void FindTop(CfpCut& cut)
{
    // Lines searched before hold no paper: each call looks at its new lines only.
    CFPSide& s = *cut.side;
    int found = 0, start = 0, end = s.nLines;
    cfpFindPaperRows(cut, std::max(0, s.nTopSearched - cut.nRow), &found, &start, &end);
    if (cut.Fatal()) return;
    if (!found) {
        s.nTopSearched = s.nLines;
        return;
    }
    cut.side->nTopFound = 1;
    cut.E = end - start;  // counted from the new line 0
    cut.endFound = true;
    cut.msg = cfpImageShift(cut.side, cut.info, start);
    if (cut.msg < 1) CFP_LOG(kCfpLogError, "Error!!Failed: nMsg=%d\n", cut.msg);
}

// Copies side lines into the page, re-ordering channels when the layouts differ.
int CopyPage(const CFPSide& s, int firstLine, int height, int firstPixel, int width, int bytesPerPixel,
             int seqDes, uint8_t* page)
{
    const int pageStep = width * bytesPerPixel;
    int from[4] = {0, 0, 0, 0}, to[4] = {0, 0, 0, 0};
    const bool same = int(s.nColorSeq) == seqDes;
    if (!same) {
        int rc = comGetRGBChannelSequence(s.nChannels, s.nColorSeq, from);
        if (rc >= 1) rc = comGetRGBChannelSequence(bytesPerPixel, unsigned(seqDes), to);
        if (rc < 1) return rc;
    }
    for (int j = 0; j < height; ++j) {
        const uint8_t* src = s.pImage + int64_t(firstLine + j) * s.nWidthStep + int64_t(firstPixel) * s.nChannels;
        uint8_t* dst = page + int64_t(j) * pageStep;
        if (same) {
            std::memcpy(dst, src, size_t(pageStep));
            continue;
        }
        for (int x = 0; x < width; ++x, src += s.nChannels, dst += bytesPerPixel) {
            dst[to[3]] = src[from[3]];
            for (int k = 0; k < 3; ++k) dst[to[k]] = src[from[k]];
        }
    }
    return kCdcOk;
}

struct PageSize {
    int width = 0, height = 0, bytesPerLine = 0;
};

// Cuts lines 0 .. W - 1 with the overlaps into a page and moves the rest up.
// A caller may hand the buffer of one page back for the next, so it is made for the
// tallest page of the request at the strip's full width (and never under 16 inches and
// 32 lines, the size callers are told to expect), not for the page at hand.
uint64_t PageBufferBytes(const CFPSide& s, const CFPInfo& info, int bpp, const CfpLengths& len)
{
    const int64_t tallest =
        cfpTallestPage(info.nPaperLength, info.nHolesNum, info.nOverlappedT, info.nOverlappedB, len.resY);
    const int64_t lines = std::max<int64_t>(tallest, int64_t(16.0f * float(len.resY) + 0.5f) + 32);
    return uint64_t(std::max(0, s.nWidth)) * uint64_t(bpp) * uint64_t(lines);
}

int HandOutPage(CfpCut& cut, int W, const CfpPageOut& out, PageSize* size, bool* gotPage)
{
    CFPSide& s = *cut.side;
    const CFPInfo& info = *cut.info;
    const unsigned seqDes = unsigned(out.nColorSeqDes);
    const int bpp = ChannelsOfSequence(seqDes);
    const int width = info.nDoCrop == 1 ? cut.width : s.nWidth, first = info.nDoCrop == 1 ? cut.left : 0;
    const int64_t tallest = cfpTallestPage(info.nPaperLength, info.nHolesNum, 0, 0, cut.len.resY);
    W = int(std::min<int64_t>({int64_t(W), int64_t(s.nLines), tallest}));
    const int top = std::min(info.nOverlappedT, s.nLinesAbove), bottom = std::min(info.nOverlappedB, s.nLines - W);
    const int height = top + W + bottom;
    uint8_t* page = *out.pDes;
    const bool allocated = page == nullptr;
    if (allocated) page = static_cast<uint8_t*>(AllocateMemory(nullptr, PageBufferBytes(s, info, bpp, cut.len), 0));
    if (!page) return Refuse(kCdcNoMemory, "- Memory allocated.");
    const int rc = CopyPage(s, -top, height, first, width, bpp, int(seqDes), page);
    if (rc < 1) {
        if (allocated) FreeMemory(page);
        return rc;
    }
    *out.pDes = page;
    *size = {width, height, width * bpp};
    *gotPage = true;
    const int shifted = cfpImageShift(&s, &info, W);
    if (shifted < 1) CFP_LOG(kCfpLogError, "Error!!Failed: nMsg=%d\n", shifted);
    return shifted;
}

void LogRequest(const CFPInfo* info)
{
    CFP_LOG(kCfpLogCutter, "In: pInfo=%p\n", static_cast<const void*>(info));
    if (!info) return;
    CFP_LOG(kCfpLogCutter, "In: nSide=%d, nIsFinished=%d\n", int(info->nSide), int(info->nIsFinished));
    CFP_LOG(kCfpLogCutter, "In: nPaperLength=%d, nHolesNum=%d, nOverlappedT=%d, nOverlappedB=%d\n",
            info->nPaperLength, info->nHolesNum, info->nOverlappedT, info->nOverlappedB);
    CFP_LOG(kCfpLogCutter, "In: nDoCrop=%d, nDisableCutting=%d\n", int(info->nDoCrop), int(info->nDisableCutting));
}

// Adds the strip and steps up to the cut on a side with room for it; a page leaves
// through size.
int AppendAndCut(CFPSide& s, const CFPInfo& info, const CfpStrip& st, const CfpLengths& len, bool holeSearch,
                 const CfpPageOut& out, PageSize* size, bool* gotPage)
{
    const int Y1 = len.Y(1), L = info.nPaperLength;
    if (s.nWidth < len.X(1.6))
        CFP_LOG(kCfpLogError, "Warning!!Too small document. Disable cropping left/right sides.\n");
    Append(s, st);
    const int nRow = std::max(1, len.Y(0.02));
    CfpCut cut{&s, &info, len, L, info.nHolesNum, holeSearch, nRow, int(0.48 * len.resX * nRow + 0.5)};
    cut.E = s.nLines;
    if (s.nLines < Y1) return kCdcOk;
    if (!s.nTopFound) {
        FindTop(cut);
        if (cut.msg < 1) return cut.msg;
    }
    if (info.nIsFinished != 1 && (!s.nTopFound || s.nLines < L + len.Y(3))) return kCdcOk;
    const int W = cfpCutLine(cut);
    if (cut.Fatal()) {
        CFP_LOG(kCfpLogError, "Error!!Failed: nMsg=%d\n", cut.msg);
        return cut.msg;
    }
    if (W <= 0 || (info.nDoCrop == 1 && cut.width <= 0)) return cut.msg;
    return HandOutPage(cut, W, out, size, gotPage);
}

// Steps up to the cut on a side whose checks passed; a page leaves through size. A call
// that fails leaves the side as it found it, so that the same call given again answers
// what it would have: a document it started is dropped, one in progress gets its record
// back (its lines were not written, cfp_side_state.h).
int CutIfReady(CFPInfo& info, const CfpStrip& st, const CfpPageOut& out, PageSize* size, bool* gotPage)
{
    const CfpLengths len{st.nResolutionX, st.nResolutionY};
    const int Y1 = len.Y(1);
    ClampOverlap(info.nOverlappedT, Y1);
    ClampOverlap(info.nOverlappedB, Y1);
    const int L = info.nPaperLength;
    if (L < Y1 || L > len.Y(14) || int64_t(L) + info.nOverlappedT + info.nOverlappedB > int64_t(len.Y(14)) + 2 * Y1)
        return Refuse(kCdcWrongParameters, "Wrong parameters.");
    CFPSide& s = *cfpSideOf(info.nSide);
    const bool holeSearch = L >= len.Y(2.5) && info.nHolesNum >= 5 && info.nHolesNum <= 50;
    if (!holeSearch) CFP_LOG(kCfpLogError, "Disable hole detection, pInfo->nHolesNum=%d\n", info.nHolesNum);
    const bool newDocument = s.nImageStatus == 0;
    int rc = StartOrGrow(s, info, st, len);
    if (rc >= 1) {
        const CFPSide kept = s;
        rc = AppendAndCut(s, info, st, len, holeSearch, out, size, gotPage);
        if (rc < 1 && !newDocument && !*gotPage) s = kept;
    }
    // A document the call started goes with it, and so does one whose page went out before
    // the call failed: the page cannot be taken back.
    if (rc < 1 && (newDocument || *gotPage)) {
        CFP_LOG(kCfpLogCutter, "Error!! Reset the %d side.\n", int(info.nSide));
        KZCFPReset(info.nSide);
    }
    return rc;
}

}  // namespace

int64_t cfpTallestPage(int paperLength, int holes, int overlapTop, int overlapBottom, int resolutionY)
{
    const CfpLengths len{resolutionY, resolutionY};
    int64_t cut = int64_t(paperLength) + len.Y(0.24);
    if (holes >= 5 && holes <= 50)
        cut = std::max<int64_t>(cut, int64_t(1.2 * paperLength + 0.5) + int64_t(double(paperLength) / holes + 0.5));
    return std::max(0, overlapTop) + cut + len.Y(0.2) + std::max(0, overlapBottom);
}

int KZCFPContFormPaper(CFPInfo* pInfo, const CfpStrip& strip, const CfpPageOut& out)
{
    LogRequest(pInfo);
    int msg = CheckCall(pInfo, strip, out);
    PageSize size;
    bool gotPage = false;
    if (msg >= 1) msg = CutIfReady(*pInfo, strip, out, &size, &gotPage);
    if (pInfo) {
        const bool noStrip = strip.nHeight < 1 || !strip.pSrc;
        if (msg >= 1 && !gotPage && pInfo->nIsFinished == 1 && noStrip) {
            CFP_LOG(kCfpLogCutter, "Finished!! Reset the %d side.\n", int(pInfo->nSide));
            KZCFPReset(pInfo->nSide);
        }
    }
    if (out.pnDoGetDesImage) *out.pnDoGetDesImage = gotPage ? 1 : 0;
    if (out.pnDesWidth) *out.pnDesWidth = size.width;
    if (out.pnDesHeight) *out.pnDesHeight = size.height;
    if (out.pnDesWidthStep) *out.pnDesWidthStep = size.bytesPerLine;
    CFP_LOG(kCfpLogCutter, "pnDoGetDesImage[0]=%d\n", gotPage ? 1 : 0);
    CFP_LOG(kCfpLogCutter, "MSGOut: %d\n", msg);
    return msg;
}
