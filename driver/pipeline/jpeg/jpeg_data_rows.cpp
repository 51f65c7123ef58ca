// The walk over a stream's entropy-coded data (see jpeg_data_rows.h). Only code lengths
// and extra-bit counts matter for where an MCU ends, so nothing is dequantised or
// transformed, and DC prediction plays no part.
#include "driver/pipeline/jpeg/jpeg_data_rows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "driver/support/debug_log.h"

namespace {

// Counts the whole MCU rows in a JPEG stream and corrects the frame height from that count.
// ReadFrame walks the segments up to the scan header, keeping the sampling factors, the Huffman
// tables and the place of the height field in a Frame. A BitReader then starts at the
// entropy-coded data, and WalkMcu steps through it block by block until the data end or make no
// sense. FindJpegDataRows turns the MCU count into rows; FrameWrappedJpegByData weighs these
// against the heights it is given and overwrites the two height bytes in place.
constexpr int kLookupBits = 9;

// Codes of up to kLookupBits bits are found by one probe of lookup. Longer ones are compared
// length by length with minCode and maxCode, whose index is the code length, and valPtr gives the
// place in values of a length's first symbol.
struct Huffman {
    bool set = false;
    uint16_t lookup[1 << kLookupBits] = {};  // code length << 8 | symbol; 0: longer code
    int32_t maxCode[17] = {};
    int32_t minCode[17] = {};
    int32_t valPtr[17] = {};
    uint8_t values[256] = {};
};

// counts: 16 bytes, then the symbols; false for a table no canonical code fits.
bool BuildHuffman(const uint8_t* pCounts, size_t nAvailable, Huffman* pTable, size_t* pnUsed)
{
    if (nAvailable < 16) return false;
    size_t nTotal = 0;
    for (int i = 0; i < 16; ++i) nTotal += pCounts[i];
    // More than 256 symbols would run past values.
    if (nTotal > 256 || nAvailable < 16 + nTotal) return false;
    Huffman& h = *pTable;
    // A stream may define a slot again; clearing it drops the old entries, and set stays false if
    // the new definition fails halfway.
    h = Huffman{};
    std::memcpy(h.values, pCounts + 16, nTotal);
    int32_t code = 0;
    int32_t k = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = pCounts[l - 1];
        h.valPtr[l] = k;
        h.minCode[l] = code;
        // A length cannot have more codes than its bits allow: three codes of length 1 give 0 + 3
        // > 2. This check also keeps the fill below inside lookup.
        if (code + n > (1 << l)) return false;
        for (int i = 0; i < n && l <= kLookupBits; ++i) {
            // A short code owns all the 9-bit values that begin with it. Code 01 of length 2
            // starts at 1 << 7 = 128 and fills entries 128 to 255.
            const int32_t first = (code + i) << (kLookupBits - l);
            for (int32_t e = 0; e < (1 << (kLookupBits - l)); ++e)
                h.lookup[first + e] = static_cast<uint16_t>(l << 8 | h.values[k + i]);
        }
        code += n;
        k += n;
        // -1 marks a length without codes, which the search in BitReader::Symbol skips.
        h.maxCode[l] = n ? code - 1 : -1;
        // Canonical codes go on from the last one with a zero appended: after 00 and 01 the next
        // code is 10, so length 3 starts at 100.
        code <<= 1;
    }
    h.set = true;
    *pnUsed = 16 + nTotal;
    return true;
}

// The sampling factors and id come from the frame header; the table slots are filled in later from
// the scan header.
struct Component {
    int h = 1, v = 1;
    int dc = 0, ac = 0;  // table slots
    int id = 0;
};

struct Frame {
    uint32_t width = 0, height = 0;
    size_t heightPos = 0;
    int nf = 0;
    Component comps[4];
    int ns = 0;
    int scan[4] = {};  // frame component index of each scan component
    Huffman dc[4], ac[4];
    size_t dataStart = 0;
};

uint32_t Word(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }

// Returns true at the first scan header, once its components and tables are all known. On false
// the Frame may be partly filled and must not be used.
bool ReadFrame(const uint8_t* s, size_t n, Frame* f)
{
    if (n < 4 || s[0] != 0xFF || s[1] != 0xD8) return false;
    size_t i = 2;
    bool haveFrame = false;
    for (;;) {
        if (i >= n || s[i] != 0xFF) return false;
        while (i < n && s[i] == 0xFF) ++i;
        if (i >= n) return false;
        const uint8_t m = s[i++];
        // These markers have no length field, so the segment code below must not see them. An end
        // marker before any scan means there are no data to walk.
        if (m == 0xD8 || m == 0xD9 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            if (m == 0xD9) return false;
            continue;
        }
        if (i + 2 > n) return false;
        const size_t len = Word(s + i);
        // The length counts its own two bytes, so less than 2 is malformed; the second test keeps
        // the segment's reads inside the stream.
        if (len < 2 || i + len > n) return false;
        const uint8_t* seg = s + i + 2;
        const size_t segLen = len - 2;
        if (m == 0xC0 || m == 0xC1) {
            if (segLen < 6 || seg[0] != 8) return false;
            f->height = Word(seg + 1);
            // i stands at the length field; two length bytes and the precision byte come before
            // the height.
            f->heightPos = i + 3;
            f->width = Word(seg + 3);
            f->nf = seg[5];
            if (f->nf < 1 || f->nf > 4 || segLen < 6 + 3 * static_cast<size_t>(f->nf) || f->width == 0) return false;
            for (int c = 0; c < f->nf; ++c) {
                const uint8_t* q = seg + 6 + 3 * c;
                f->comps[c].id = q[0];
                f->comps[c].h = q[1] >> 4;
                f->comps[c].v = q[1] & 15;
                if (f->comps[c].h < 1 || f->comps[c].h > 4 || f->comps[c].v < 1 || f->comps[c].v > 4) return false;
            }
            haveFrame = true;
        } else if (m >= 0xC2 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            return false;  // not baseline
        } else if (m == 0xC4) {
            // One segment may carry several tables, so the offset moves on by the class byte plus
            // what BuildHuffman consumed.
            for (size_t off = 0; off < segLen;) {
                const int tc = seg[off] >> 4, th = seg[off] & 15;
                if (tc > 1 || th > 3) return false;
                size_t used = 0;
                if (!BuildHuffman(seg + off + 1, segLen - off - 1, tc ? &f->ac[th] : &f->dc[th], &used)) return false;
                off += 1 + used;
            }
        } else if (m == 0xDA) {
            if (!haveFrame || segLen < 1) return false;
            f->ns = seg[0];
            // After the component pairs come three more bytes of scan parameters, which must be
            // present though they are not read.
            if (f->ns < 1 || f->ns > 4 || segLen < 1 + 2 * static_cast<size_t>(f->ns) + 3) return false;
            // One scan of every component: a stream of several scans is the decoder's.
            if (f->ns != f->nf) return false;
            for (int k = 0; k < f->ns; ++k) {
                const int id = seg[1 + 2 * k];
                const int td = seg[2 + 2 * k] >> 4, ta = seg[2 + 2 * k] & 15;
                int c = 0;
                while (c < f->nf && f->comps[c].id != id) ++c;
                // The tables must have been defined before the scan; an unset slot would make
                // every code look invalid.
                if (c == f->nf || td > 3 || ta > 3 || !f->dc[td].set || !f->ac[ta].set) return false;
                f->comps[c].dc = td;
                f->comps[c].ac = ta;
                f->scan[k] = c;
            }
            f->dataStart = i + len;
            return true;
        }
        i += len;
    }
}

// The data's bits, FF 00 read as FF; it stops at a marker.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t pos, size_t end) : p_(p), pos_(pos), end_(end) {}

    // kOut means the bits ended before the item was complete, kBad that the bits match no code or
    // break a block's limits. The distinction matters to FindJpegDataRows, which tries a restart
    // after kOut alone.
    enum Result { kOk, kOut, kBad };

    Result Symbol(const Huffman& h, int* pSymbol)
    {
        Fill();
        const uint16_t e = h.lookup[Peek(kLookupBits)];
        // Past the last real bit the buffer holds zeros, which can look like a code; comparing the
        // length with count_ rejects such a match. An entry for symbol 0 is still nonzero because
        // of its length.
        if (e != 0 && (e >> 8) <= count_) {
            Skip(e >> 8);
            *pSymbol = e & 0xFF;
            return kOk;
        }
        for (int l = 1; l <= 16; ++l) {
            // This also ends the search for a short code cut off by the end of the data: with 3
            // bits left of a 5-bit code, lengths 1 to 3 do not match and length 4 returns kOut.
            if (l > count_) return kOut;
            const int32_t code = static_cast<int32_t>(Peek(l));
            if (h.maxCode[l] >= 0 && code <= h.maxCode[l] && code >= h.minCode[l]) {
                Skip(l);
                *pSymbol = h.values[h.valPtr[l] + code - h.minCode[l]];
                return kOk;
            }
        }
        return kBad;
    }

    Result Extra(int n)
    {
        if (n == 0) return kOk;
        Fill();
        if (n > count_) return kOut;
        Skip(n);
        return kOk;
    }

    // After data that ran out at a restart marker: on past it. False at any other end.
    bool Restart()
    {
        // Without marker_ the data ended with the stream itself, so there is nothing to resume.
        if (!marker_) return false;
        size_t i = pos_;
        while (i < end_ && p_[i] == 0xFF) ++i;
        if (i >= end_ || p_[i] < 0xD0 || p_[i] > 0xD7) return false;
        pos_ = i + 1;
        // Leftover bits belong to the interval before the marker and must not be joined to the
        // next one.
        buffer_ = 0;
        count_ = 0;
        marker_ = false;
        return true;
    }

private:
    void Fill()
    {
        // Up to 56 bits held, another whole byte fits. Unless the data end, at least 57 bits are
        // then ready, more than the longest code or extra-bit run needs.
        while (count_ <= 56 && !marker_ && pos_ < end_) {
            const uint8_t b = p_[pos_];
            if (b == 0xFF) {
                if (pos_ + 1 >= end_ || p_[pos_ + 1] != 0x00) {
                    // pos_ stays on the FF, where Restart looks for the marker, and filling stops
                    // until Restart clears the flag.
                    marker_ = true;
                    break;
                }
                pos_ += 2;
            } else {
                ++pos_;
            }
            // The bits are kept left-aligned: with 8 held, the next byte is shifted by 48 and
            // lands right behind them.
            buffer_ |= static_cast<uint64_t>(b) << (56 - count_);
            count_ += 8;
        }
    }
    // n must be at least 1, as a shift by 64 is undefined; the callers pass 1 to 16.
    uint64_t Peek(int n) const { return buffer_ >> (64 - n); }
    void Skip(int n)
    {
        buffer_ <<= n;
        count_ -= n;
    }

    const uint8_t* p_;
    size_t pos_, end_;
    uint64_t buffer_ = 0;
    int count_ = 0;
    bool marker_ = false;
};

BitReader::Result WalkBlock(BitReader& bits, const Huffman& dc, const Huffman& ac)
{
    int s = 0;
    BitReader::Result r = bits.Symbol(dc, &s);
    if (r != BitReader::kOk) return r;
    // DC differences of 8-bit baseline data have at most 11 extra bits, so a larger size means
    // damaged data.
    if (s > 11) return BitReader::kBad;
    if ((r = bits.Extra(s)) != BitReader::kOk) return r;
    for (int k = 1; k < 64;) {
        int rs = 0;
        if ((r = bits.Symbol(ac, &rs)) != BitReader::kOk) return r;
        const int run = rs >> 4, size = rs & 15;
        if (size == 0) {
            // Run 15 with size 0 stands for sixteen zeros; other runs with size 0 end the block.
            if (run != 15) return BitReader::kOk;
            k += 16;
            continue;
        }
        // k becomes the position after the coefficient: from k = 1, symbol 0x23 skips two zeros,
        // takes position 3 and leaves k at 4. Exactly 64 is therefore still a full block.
        k += run + 1;
        if (k > 64) return BitReader::kBad;
        if ((r = bits.Extra(size)) != BitReader::kOk) return r;
    }
    return BitReader::kOk;
}

BitReader::Result WalkMcu(BitReader& bits, const Frame& f)
{
    for (int k = 0; k < f.ns; ++k) {
        const Component& c = f.comps[f.scan[k]];
        // A scan of several components interleaves h * v blocks of each: 2x2 luma with two 1x1
        // chroma components gives 4 + 1 + 1 = 6. A lone component has one block whatever its
        // factors say.
        const int blocks = f.ns == 1 ? 1 : c.h * c.v;
        for (int b = 0; b < blocks; ++b) {
            const BitReader::Result r = WalkBlock(bits, f.dc[c.dc], f.ac[c.ac]);
            if (r != BitReader::kOk) return r;
        }
    }
    return BitReader::kOk;
}

}  // namespace

bool FindJpegDataRows(const uint8_t* pStream, size_t nSize, JpegDataRows* pRows)
{
    if (!pStream || !pRows) return false;
    // The tables alone take over 1 KiB each: the frame lives on the heap.
    auto frame = std::make_unique<Frame>();
    Frame& f = *frame;
    if (!ReadFrame(pStream, nSize, &f)) return false;
    int hMax = 1, vMax = 1;
    for (int c = 0; c < f.nf; ++c) hMax = std::max(hMax, f.comps[c].h), vMax = std::max(vMax, f.comps[c].v);
    // A scan of one component has MCUs of one block of its own grid.
    const int unitW = f.ns == 1 ? 8 * hMax / f.comps[f.scan[0]].h : 8 * hMax;
    const int unitH = f.ns == 1 ? 8 * vMax / f.comps[f.scan[0]].v : 8 * vMax;
    // A partly filled last column still has a whole MCU: 2480 pixels in units of 16 give 155.
    // ReadFrame refuses a width of 0, so the division by cols below is defined.
    const uint64_t cols = (uint64_t{f.width} + unitW - 1) / unitW;
    BitReader bits(pStream, f.dataStart, nSize);
    uint64_t mcus = 0;
    for (;;) {
        const BitReader::Result r = WalkMcu(bits, f);
        if (r == BitReader::kOk) {
            ++mcus;
            continue;
        }
        // What ran out before a restart marker was its interval's padding.
        if (r == BitReader::kOut && bits.Restart()) continue;
        // Any other end stops the count without failing: the end marker, another marker, the end
        // of the bytes or a bad code. The MCUs completed so far stand, and an incomplete one is
        // not counted.
        break;
    }
    // The division drops an unfinished last row; the cap keeps rows times 16 within 32 bits.
    pRows->rows = static_cast<uint32_t>(std::min<uint64_t>(mcus / cols, 0xFFFFFFFFu / 16));
    pRows->rowLines = static_cast<uint32_t>(unitH);
    pRows->frameLines = f.height;
    pRows->heightPos = f.heightPos;
    return true;
}

void FrameWrappedJpegByData(uint8_t* pStream, size_t nSize, uint32_t dwDeviceFrame, uint32_t dwStated,
                            uint32_t dwWindowLines)
{
    JpegDataRows d;
    if (!FindJpegDataRows(pStream, nSize, &d)) return;
    const uint64_t ulAll = uint64_t{d.rows} * d.rowLines;
    // The data fix the height to within one MCU row: 219 rows of 16 lines make 3504, so 3489 to
    // 3504 fit.
    const auto fits = [&](uint64_t lines) { return lines + d.rowLines > ulAll && lines <= ulAll; };
    uint64_t ulLines = ulAll;
    if (dwDeviceFrame != 0 && fits(dwDeviceFrame))
        ulLines = dwDeviceFrame;
    else if (fits(dwStated))
        ulLines = dwStated;
    // A page longer than the window is the length rule's to cut, once something the
    // device said agrees with its data.
    const bool blUntold = ulLines == ulAll && !fits(dwStated) && !(dwDeviceFrame != 0 && fits(dwDeviceFrame));
    // The margin of one row allows for the window's own last row: with 3500 window lines and rows
    // of 16, 3504 lines pass and 3520 do not. Heights over 0xFFFF are refused in every case, as
    // the field has 16 bits.
    if ((blUntold && dwWindowLines != 0 && ulAll >= uint64_t{dwWindowLines} + d.rowLines) || ulLines > 0xFFFF) {
        DbgPrintf(1, "JPEG data of %u rows of %u lines, page values of %u lines: more than the window's %u lines",
                  d.rows, d.rowLines, dwStated, dwWindowLines);
        ulLines = 0;
    } else if (ulLines != d.frameLines) {
        DbgPrintf(1, "JPEG data of %u rows of %u lines, page values of %u lines, the device's frame %u: %u lines",
                  d.rows, d.rowLines, dwStated, dwDeviceFrame, static_cast<unsigned>(ulLines));
    }
    // The height is stored high byte first, over the old value, so the stream keeps its size.
    pStream[d.heightPos] = static_cast<uint8_t>(ulLines >> 8);
    pStream[d.heightPos + 1] = static_cast<uint8_t>(ulLines);
}
