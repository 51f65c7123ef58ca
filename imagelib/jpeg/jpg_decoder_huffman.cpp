// This file contains the decoder's Huffman decoding: codes of up to 9 bits (and, for AC
// tables, their value bits) by one look-up, longer ones by the per-length code limits
// of T.81 F.2.2.3, each coefficient's value by EXTEND (F.2.2.1).
#include "imagelib/jpeg/jpg_decoder_huffman.h"

#include "imagelib/jpeg/jpg_memory.h"

namespace {

// Index of the code at the top of `look`, or -1 when no code matches.
inline int decodeIndex(const JPGHuffTable& t, uint64_t look, uint32_t& length)
{
    int idx = t.lookup[look >> 56];
    if (idx != 0xFF) {
        length = t.lengths[idx];
        return idx;
    }
    for (uint32_t l = 9; l <= 16; ++l) {
        int32_t code = int32_t(look >> (64 - l));
        if (code <= t.maxCode[l]) {
            length = l;
            return t.valOffset[l] + code;
        }
    }
    return -1;
}

// Value of s magnitude bits v (T.81 F.2.2.1, EXTEND).
inline int32_t extend(int32_t v, uint32_t s)
{
    return v < (1 << (s - 1)) ? v + 1 - (1 << s) : v;
}

inline int fastIndex(const JPGHuffTable& t, const JpgFastTable& f, uint64_t window, uint32_t& length)
{
    uint32_t e = f.entry[window >> (64 - kJpgFastBits)];
    if (e) {
        length = (e >> 8) & 0x1F;
        return int(e & 0xFF);
    }
    return decodeIndex(t, window, length);
}

}  // namespace

void JpgFastTable::set(const JPGHuffTable* t)
{
    std::memset(entry, 0, sizeof(entry));
    std::memset(coefficient, 0, sizeof(coefficient));
    if (!t) return;
    for (uint32_t prefix = 0; prefix < (1u << kJpgFastBits); ++prefix) {
        uint32_t length = 0;
        int idx = decodeIndex(*t, uint64_t(prefix) << (64 - kJpgFastBits), length);
        if (idx < 0 || length > kJpgFastBits) continue;
        entry[prefix] = uint16_t(idx | length << 8 | 0x8000);
        const uint32_t rs = t->values[idx], r = rs >> 4, s = rs & 15;
        if (rs == 0) coefficient[prefix] = kJpgFastEnd | int32_t(length);
        if (s == 0 || length + s > kJpgFastBits) continue;  // end of block, ZRL, or bits beyond
        const int32_t bits = int32_t((prefix >> (kJpgFastBits - length - s)) & ((1u << s) - 1));
        coefficient[prefix] = int32_t(uint32_t(extend(bits, s)) << 16) | int32_t(r << 8 | (length + s));
    }
}

const JpgFastTables* jpgJobFastTables(JPGJob& job)
{
    if (!job.fastTables) {
        job.fastTables = static_cast<JpgFastTables*>(jpgAllocateRetry(sizeof(JpgFastTables)));
        if (job.fastTables) job.fastTables->set(job);
    }
    return job.fastTables;
}

namespace {

// One block; Careful checks the position before each coefficient, the other form is
// for blocks that cannot reach the end of the data and gives the same results there.
template <bool Careful>
inline bool decodeBlockLocal(JpgBitReader& br, uint32_t size, const JPGHuffTable& dc, const JpgFastTable& dcFast,
                        const JPGHuffTable& ac, const JpgFastTable& acFast, int32_t& predictor, int32_t* coef,
                        uint8_t* written, int& count)
{
    count = 0;
    if (Careful && !br.before(size)) return false;
    br.fill();
    uint32_t length;
    int idx = fastIndex(dc, dcFast, br.window, length);
    if (idx < 0) return false;
    uint32_t s = dc.values[idx];
    if (s > 16) return false;
    if (s) {
        int32_t v = int32_t((br.window << length) >> (64 - s));
        // Wrapping sum: damaged streams may push the predictor without bound.
        predictor = int32_t(uint32_t(predictor) + uint32_t(extend(v, s)));
        length += s;
    }
    coef[0] = predictor;
    br.skip(length);

    int k = 1;
    while (k < 64 && (!Careful || br.before(size))) {
        br.fill();
        if (const int32_t e = acFast.coefficient[br.window >> (64 - kJpgFastBits)]) {
            if (e & kJpgFastEnd) {
                br.skip(uint32_t(e & 15));
                k = 64;
                break;
            }
            k += (e >> 8) & 15;
            if (k > 63) return false;  // a run past the last coefficient
            coef[pZz2Org[k]] = e >> 16;
            written[count++] = pZz2Org[k];
            br.skip(uint32_t(e & 15));
            ++k;
            continue;
        }
        idx = fastIndex(ac, acFast, br.window, length);
        if (idx < 0) return false;
        uint32_t rs = ac.values[idx];
        if (rs == 0) {
            br.skip(length);
            k = 64;  // end of block
            break;
        }
        if (rs == 0xF0) {
            br.skip(length);
            k += 16;
            continue;
        }
        uint32_t r = rs >> 4;
        s = rs & 15;
        k += int(r);
        if (k > 63) return false;  // a run past the last coefficient
        int32_t v = 0;
        if (s) v = extend(int32_t((br.window << length) >> (64 - s)), s);
        coef[pZz2Org[k]] = v;
        written[count++] = pZz2Org[k];
        br.skip(length + s);
        ++k;
    }
    if (Careful && (k < 64 || br.past(size))) br.cutShort = true;
    return true;
}

// The reader and the count stay in registers while the block's stores go out: a byte
// store through written[] could alias them otherwise.
template <bool Careful>
inline bool decodeBlock(JpgBitReader& br, uint32_t size, const JPGHuffTable& dc, const JpgFastTable& dcFast,
                        const JPGHuffTable& ac, const JpgFastTable& acFast, int32_t& predictor, int32_t* coef,
                        uint8_t* written, int& count)
{
    JpgBitReader local = br;
    int32_t pred = predictor;
    int n = 0;
    const bool ok = decodeBlockLocal<Careful>(local, size, dc, dcFast, ac, acFast, pred, coef, written, n);
    // Field by field: one wide copy would wait on the narrow stores just made.
    br.window = local.window;
    br.avail = local.avail;
    br.next = local.next;
    br.cutShort = local.cutShort;
    predictor = pred;
    count = n;
    return ok;
}

}  // namespace

bool jpgDecodeBlock(JpgBitReader& br, uint32_t size, const JPGHuffTable& dc, const JpgFastTable& dcFast,
                    const JPGHuffTable& ac, const JpgFastTable& acFast, int32_t& predictor, int32_t* coef,
                    uint8_t* written, int& count)
{
    if (size > kJpgBlockBytesMax + 8 && br.next < size - kJpgBlockBytesMax - 8)
        return decodeBlock<false>(br, size, dc, dcFast, ac, acFast, predictor, coef, written, count);
    return decodeBlock<true>(br, size, dc, dcFast, ac, acFast, predictor, coef, written, count);
}
