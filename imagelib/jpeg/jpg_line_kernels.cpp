// This file contains the colour line kernels: the plain loops, which also finish the
// lines' tails, and their SSE2 versions, built once for the baseline and once for AVX2
// (the encoder's component line also in 256-bit form there).
#include "imagelib/jpeg/jpg_line_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Gates both the SIMD bodies and the dispatch switch further down. Where it stays undefined, #if
// takes it as 0 and only the plain loops are built and called.
#define JPG_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

inline uint8_t clampByte(int32_t v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// count is the number of output bytes and should be even: count / 2 samples are each written
// twice, so a count of 6 reads three samples, while an odd count leaves the last output byte
// unwritten.
void upsampleLine2Plain(const uint8_t* in, uint8_t* out, int32_t count)
{
    for (int32_t x = 0; x < count / 2; ++x) out[2 * x] = out[2 * x + 1] = in[x];
}

void yccLinesToRgbPlain(const uint8_t* const ycc[3], uint8_t* const rgb[3], int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        // Both chroma bytes are centred on 128, so a pixel with 128 in each adds nothing to l and
        // comes out gray.
        const int32_t l = ycc[0][x], b = ycc[1][x] - 128, r = ycc[2][x] - 128;
        // The factors are fixed point with 12 fraction bits, 4096 standing for 1.0. Negative sums
        // round down in the shift (-1 >> 12 is -1), as _mm_srai_epi32 does in the SIMD path; the
        // two must agree for equal bytes.
        rgb[0][x] = clampByte(l + ((r * kJpgCrToR) >> 12));
        rgb[1][x] = clampByte(l + ((r * kJpgCrToG + b * kJpgCbToG) >> 12));
        rgb[2][x] = clampByte(l + ((b * kJpgCbToB) >> 12));
    }
}

void interleaveRgbPlain(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        out[3 * x] = r[x];
        out[3 * x + 1] = g[x];
        out[3 * x + 2] = b[x];
    }
}

void splitPixelsPlain(const uint8_t* in, uint8_t* first, uint8_t* second, uint8_t* third, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        first[x] = in[3 * x];
        second[x] = in[3 * x + 1];
        third[x] = in[3 * x + 2];
    }
}

void placePixelsPlain(const uint8_t* const byteLines[4], int bpp, uint8_t* out, int32_t count)
{
    // A null entry leaves byte i of the pixels as it was in out, so a caller can fill some
    // channels and keep the others.
    for (int i = 0; i < bpp; ++i)
        if (byteLines[i])
            for (int32_t x = 0; x < count; ++x) out[bpp * x + i] = byteLines[i][x];
}

// count counts outputs, not input pixels: output x comes from pixel x * every. With 3-byte pixels
// and every 2 the step is 6, so out[5] weighs bytes 30 to 32.
void componentLinePlain(const uint8_t* in, int bpp, int every, const JpgComponentWeights& k, uint8_t* out,
                        int32_t count)
{
    const int step = bpp * every;
    const int32_t k3 = bpp == 4 ? k.byte[3] : 0;
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t* p = in + x * step;
        // With 3-byte pixels p[3] belongs to the next pixel, or lies past the line's end at the
        // last one, so it is not read.
        const int32_t last = bpp == 4 ? p[3] : 0;
        // The cast keeps the low 8 bits and does not clamp, so weights and offset have to keep the
        // shifted sum within 0 to 255. The offset is added before the shift and is therefore in
        // units of 1/4096.
        out[x] = uint8_t((k.byte[0] * p[0] + k.byte[1] * p[1] + k.byte[2] * p[2] + k3 * last + k.offset) >> 12);
    }
}

void componentBlockPlain(const uint8_t* in, int64_t lineStep, int bpp, int every, const JpgComponentWeights& k,
                         uint8_t* out)
{
    // Lines are lineStep bytes apart in the source but packed in out, which takes 64 bytes: line y
    // fills out[8 * y] to out[8 * y + 7].
    for (int y = 0; y < 8; ++y) componentLinePlain(in + y * lineStep, bpp, every, k, out + 8 * y, 8);
}

#if JPG_X86_KERNELS

// The SSE2 bodies, inlined into one function per target.
#define JPG_SIMD_BODY inline __attribute__((always_inline))

JPG_SIMD_BODY __m128i load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

JPG_SIMD_BODY void store16(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

JPG_SIMD_BODY void upsampleLine2Sse2(const uint8_t* in, uint8_t* out, int32_t count)
{
    int32_t x = 0;
    // Each turn reads 16 samples and writes 32 bytes; unpacking v with itself puts two copies of
    // each sample side by side.
    for (; x + 32 <= count; x += 32) {
        const __m128i v = load16(in + x / 2);
        store16(out + x, _mm_unpacklo_epi8(v, v));
        store16(out + x + 16, _mm_unpackhi_epi8(v, v));
    }
    // x is a multiple of 32 here, so x / 2 is exactly the next unread sample. The plain loop
    // finishes up to 31 bytes, or the whole line when count is below 32.
    upsampleLine2Plain(in + x / 2, out + x, count - x);
}

// Pairs (cr - 128, cb - 128) as 16-bit lanes times (kCr, kCb) pairs give the exact
// 32-bit sums of the plain loop; after the shift they fit 16 bits again.
JPG_SIMD_BODY __m128i yccTerm(__m128i lowPairs, __m128i highPairs, __m128i factors)
{
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(lowPairs, factors), 12),
                           _mm_srai_epi32(_mm_madd_epi16(highPairs, factors), 12));
}

// Two 16-bit factors in one 32-bit lane, for _mm_madd_epi16.
constexpr int32_t factorPair(int32_t low, int32_t high)
{
    // _mm_madd_epi16 reads both halves as signed 16-bit values, so factors must fit that range.
    // The cast to uint16_t stops a negative low factor from spreading its sign over the high one:
    // (-1, 2) gives 0x0002FFFF, not 0xFFFFFFFF.
    return int32_t(uint32_t(uint16_t(high)) << 16 | uint16_t(low));
}

JPG_SIMD_BODY __m128i pairFactors(int32_t onCr, int32_t onCb)
{
    return _mm_set1_epi32(factorPair(onCr, onCb));
}

JPG_SIMD_BODY void yccLinesToRgbSse2(const uint8_t* const ycc[3], uint8_t* const rgb[3], int32_t count)
{
    const __m128i zero = _mm_setzero_si128(), bias = _mm_set1_epi16(128);
    const __m128i toR = pairFactors(kJpgCrToR, 0), toG = pairFactors(kJpgCrToG, kJpgCbToG),
                  toB = pairFactors(0, kJpgCbToB);
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i l = load16(ycc[0] + x), b = load16(ycc[1] + x), r = load16(ycc[2] + x);
        __m128i red[2], green[2], blue[2];
        // Sixteen pixels as 16-bit lanes need two registers, so each turn handles eight. Widening
        // comes before the bias is taken off, because the differences run from -128 to 127 and
        // need signed lanes.
        for (int half = 0; half < 2; ++half) {
            const __m128i l16 = half ? _mm_unpackhi_epi8(l, zero) : _mm_unpacklo_epi8(l, zero);
            const __m128i b16 = _mm_sub_epi16(half ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero), bias);
            const __m128i r16 = _mm_sub_epi16(half ? _mm_unpackhi_epi8(r, zero) : _mm_unpacklo_epi8(r, zero), bias);
            // r16 goes first so that it lands in the low word of each pair, where pairFactors puts
            // the Cr factor. Swapping the operands would weigh each chroma value with the other's
            // factor.
            const __m128i lo = _mm_unpacklo_epi16(r16, b16), hi = _mm_unpackhi_epi16(r16, b16);
            red[half] = _mm_add_epi16(l16, yccTerm(lo, hi, toR));
            green[half] = _mm_add_epi16(l16, yccTerm(lo, hi, toG));
            blue[half] = _mm_add_epi16(l16, yccTerm(lo, hi, toB));
        }
        // The unsigned saturating pack does the work of clampByte: a lane of 300 becomes 255 and
        // one of -20 becomes 0.
        store16(rgb[0] + x, _mm_packus_epi16(red[0], red[1]));
        store16(rgb[1] + x, _mm_packus_epi16(green[0], green[1]));
        store16(rgb[2] + x, _mm_packus_epi16(blue[0], blue[1]));
    }
    const uint8_t* const yccRest[3] = {ycc[0] + x, ycc[1] + x, ycc[2] + x};
    uint8_t* const rgbRest[3] = {rgb[0] + x, rgb[1] + x, rgb[2] + x};
    yccLinesToRgbPlain(yccRest, rgbRest, count - x);
}

// Four RGB0 pixels (32-bit lanes) to their 12 bytes at the bottom of the register.
JPG_SIMD_BODY __m128i packPixels(__m128i p)
{
    const __m128i lowDwords = _mm_set_epi32(0, -1, 0, -1);
    // Within each 64-bit half the second pixel moves from byte 4 to byte 3, right behind the
    // first. The OR works only because the first pixel's fourth byte is 0.
    const __m128i pairs = _mm_or_si128(_mm_and_si128(p, lowDwords), _mm_slli_epi64(_mm_srli_epi64(p, 32), 24));
    // The upper half's six bytes move down to bytes 6 to 11. The top four bytes end up 0, which
    // the caller needs when it ORs the next pixels in there.
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

JPG_SIMD_BODY void interleaveRgbSse2(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* out,
                                     int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        const __m128i R = load16(r + x), G = load16(g + x), B = load16(b + x);
        const __m128i rgLow = _mm_unpacklo_epi8(R, G), rgHigh = _mm_unpackhi_epi8(R, G);
        const __m128i bLow = _mm_unpacklo_epi8(B, zero), bHigh = _mm_unpackhi_epi8(B, zero);
        const __m128i p0 = packPixels(_mm_unpacklo_epi16(rgLow, bLow));
        const __m128i p1 = packPixels(_mm_unpackhi_epi16(rgLow, bLow));
        const __m128i p2 = packPixels(_mm_unpacklo_epi16(rgHigh, bHigh));
        const __m128i p3 = packPixels(_mm_unpackhi_epi16(rgHigh, bHigh));
        uint8_t* o = out + 3 * x;
        // Four runs of 12 bytes fill three stores exactly: p0 with 4 bytes of p1, then 8 of p1
        // with 8 of p2, then 4 of p2 with p3. Nothing is written past the 48 bytes of these
        // pixels.
        store16(o, _mm_or_si128(p0, _mm_slli_si128(p1, 12)));
        store16(o + 16, _mm_or_si128(_mm_srli_si128(p1, 4), _mm_slli_si128(p2, 8)));
        store16(o + 32, _mm_or_si128(_mm_srli_si128(p2, 8), _mm_slli_si128(p3, 4)));
    }
    interleaveRgbPlain(r + x, g + x, b + x, out + 3 * x, count - x);
}

// Sixteen 3-byte pixels from three registers: four rounds of pairing the low half of
// one register with the high half of the next leave each byte of the pixel in a
// register of its own.
JPG_SIMD_BODY void splitPixelsSse2(const uint8_t* in, uint8_t* first, uint8_t* second, uint8_t* third,
                                   int32_t count)
{
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m128i t[3] = {load16(in + 3 * x), load16(in + 3 * x + 16), load16(in + 3 * x + 32)};
        // One round is a perfect shuffle of the 48 bytes: the byte at n moves to 2n mod 47, with
        // 47 staying put. After four rounds it is at 16n mod 47, so byte 3, the second pixel's
        // first, goes 6, 12, 24, 1, and bytes 1 and 2 start the second and third registers.
        for (int round = 0; round < 4; ++round) {
            const __m128i a = _mm_unpacklo_epi8(t[0], _mm_unpackhi_epi64(t[1], t[1]));
            const __m128i b = _mm_unpacklo_epi8(_mm_unpackhi_epi64(t[0], t[0]), t[2]);
            const __m128i c = _mm_unpacklo_epi8(t[1], _mm_unpackhi_epi64(t[2], t[2]));
            // The three results are stored back only now because each of them is built from the
            // old registers.
            t[0] = a;
            t[1] = b;
            t[2] = c;
        }
        store16(first + x, t[0]);
        store16(second + x, t[1]);
        store16(third + x, t[2]);
    }
    splitPixelsPlain(in + 3 * x, first + x, second + x, third + x, count - x);
}

// Four-byte pixels from four lines; a byte without a line keeps the value it has.
JPG_SIMD_BODY void placeQuadsSse2(const uint8_t* const byteLines[4], uint8_t* out, int32_t count)
{
    const __m128i zero = _mm_setzero_si128();
    // Byte i of a pixel sits at bits 8 * i of its little-endian lane, so a missing fourth line
    // gives the mask 0xFF000000.
    uint32_t kept = 0;
    for (int i = 0; i < 4; ++i)
        if (!byteLines[i]) kept |= 0xFFu << (8 * i);
    const __m128i keep = _mm_set1_epi32(int32_t(kept));
    int32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m128i l[4];
        for (int i = 0; i < 4; ++i) l[i] = byteLines[i] ? load16(byteLines[i] + x) : zero;
        const __m128i low01 = _mm_unpacklo_epi8(l[0], l[1]), high01 = _mm_unpackhi_epi8(l[0], l[1]);
        const __m128i low23 = _mm_unpacklo_epi8(l[2], l[3]), high23 = _mm_unpackhi_epi8(l[2], l[3]);
        const __m128i quads[4] = {_mm_unpacklo_epi16(low01, low23), _mm_unpackhi_epi16(low01, low23),
                                  _mm_unpacklo_epi16(high01, high23), _mm_unpackhi_epi16(high01, high23)};
        for (int j = 0; j < 4; ++j) {
            uint8_t* o = out + 4 * x + 16 * j;
            // A missing line contributed zeros to the quads, so ORing in the masked old bytes
            // restores them unchanged. This is why out is read before it is written.
            store16(o, _mm_or_si128(quads[j], _mm_and_si128(load16(o), keep)));
        }
    }
    const uint8_t* rest[4];
    // A null must stay null: with x added it would pass the plain loop's test and be read as a
    // line.
    for (int i = 0; i < 4; ++i) rest[i] = byteLines[i] ? byteLines[i] + x : nullptr;
    placePixelsPlain(rest, 4, out + 4 * x, count - x);
}

JPG_SIMD_BODY void placePixelsSse2(const uint8_t* const byteLines[4], int bpp, uint8_t* out, int32_t count)
{
    // The interleaving kernel writes all three bytes of a pixel and cannot keep one, so 3-byte
    // pixels with a missing line take the plain loop instead. The 4-byte kernel handles missing
    // lines itself.
    if (bpp == 3 && byteLines[0] && byteLines[1] && byteLines[2])
        return interleaveRgbSse2(byteLines[0], byteLines[1], byteLines[2], out, count);
    if (bpp == 4) return placeQuadsSse2(byteLines, out, count);
    placePixelsPlain(byteLines, bpp, out, count);
}

// Four pixels, `every` apart, from p as 32-bit lanes (the fourth byte of a 3-byte pixel
// is its neighbour's, weighed 0). Reads at most 32 bytes from p; the line loop stops
// where that could pass the last pixel.
template <int Bpp, int Every>
JPG_SIMD_BODY __m128i fourPixels(const uint8_t* p)
{
    if (Bpp == 4 && Every == 1) return load16(p);
    // Each load holds two wanted pixels, in lanes 0 and 2; the shuffle brings them to the low half
    // so that the two halves can be joined in order.
    if (Bpp == 4)
        return _mm_unpacklo_epi64(_mm_shuffle_epi32(load16(p), 0x08), _mm_shuffle_epi32(load16(p + 16), 0x08));
    constexpr int step = 3 * Every;
    // Pixels 2 and 3 start at bytes 6 and 9 when every is 1, so the first load already holds them.
    // When every is 2 they start at 12 and 18, and 18 lies beyond that load.
    const __m128i v = load16(p), w = Every == 1 ? _mm_srli_si128(v, 6) : load16(p + 2 * step);
    const __m128i first = _mm_unpacklo_epi32(v, _mm_srli_si128(v, step));
    const __m128i second = _mm_unpacklo_epi32(w, _mm_srli_si128(w, step));
    return _mm_unpacklo_epi64(first, second);
}

// Bytes 0 and 2 and bytes 1 and 3 of each pixel as 16-bit pairs, times their weight
// pairs: the exact 32-bit sums of the plain loop.
template <int Bpp>
JPG_SIMD_BODY void componentFactorsSse2(const JpgComponentWeights& k, __m128i* factors)
{
    // The pairing must match the split in the sums: masking with 0x00FF00FF leaves bytes 0 and 2
    // in a lane's two words, and shifting the words right by 8 leaves bytes 1 and 3.
    factors[0] = pairFactors(k.byte[0], k.byte[2]);
    factors[1] = pairFactors(k.byte[1], Bpp == 4 ? k.byte[3] : 0);
}

template <int Bpp, int Every>
JPG_SIMD_BODY __m128i componentSumsSse2(const uint8_t* at, const __m128i* factors, const JpgComponentWeights& k)
{
    const __m128i p = fourPixels<Bpp, Every>(at);
    const __m128i s = _mm_add_epi32(_mm_madd_epi16(_mm_and_si128(p, _mm_set1_epi32(0x00FF00FF)), factors[0]),
                                    _mm_madd_epi16(_mm_srli_epi16(p, 8), factors[1]));
    // The mask repeats the plain loop's cast to uint8_t. Without it the later packs would
    // saturate: a shifted sum of 256 would give 255 here but 0 in the plain loop.
    return _mm_and_si128(_mm_srai_epi32(_mm_add_epi32(s, _mm_set1_epi32(k.offset)), 12), _mm_set1_epi32(0xFF));
}

JPG_SIMD_BODY __m128i packSums16(const __m128i* sums)
{
    return _mm_packus_epi16(_mm_packs_epi32(sums[0], sums[1]), _mm_packs_epi32(sums[2], sums[3]));
}

template <int Bpp, int Every>
JPG_SIMD_BODY void componentLineSse2Of(const uint8_t* in, const JpgComponentWeights& k, uint8_t* out, int32_t count)
{
    __m128i f[2];
    componentFactorsSse2<Bpp>(k, f);
    constexpr int step = Bpp * Every;
    int32_t x = 0;
    // Sixteen outputs need 18 pixels left because the last load runs past its four pixels. With
    // 3-byte pixels and every 1 it covers bytes 36 to 51 from x, while 17 pixels end at byte 50
    // and 18 at byte 53.
    for (; x + 18 <= count; x += 16) {
        __m128i sums[4];
        for (int g = 0; g < 4; ++g) sums[g] = componentSumsSse2<Bpp, Every>(in + (x + 4 * g) * step, f, k);
        store16(out + x, packSums16(sums));
    }
    componentLinePlain(in + x * step, Bpp, Every, k, out + x, count - x);
}

// Two lines of a block per store.
template <int Bpp, int Every>
JPG_SIMD_BODY void componentBlockSse2Of(const uint8_t* in, int64_t lineStep, const JpgComponentWeights& k,
                                        uint8_t* out)
{
    __m128i f[2];
    componentFactorsSse2<Bpp>(k, f);
    constexpr int step = Bpp * Every;
    for (int y = 0; y < 8; y += 2) {
        __m128i sums[4];
        // No plain tail guards the end of a line here, so bytes behind the eighth pixel must be
        // readable: with 3-byte pixels and every 1 the second load covers bytes 12 to 27, four
        // more than the pixels take.
        for (int g = 0; g < 4; ++g)
            sums[g] = componentSumsSse2<Bpp, Every>(in + (y + g / 2) * lineStep + 4 * (g % 2) * step, f, k);
        store16(out + 8 * y, packSums16(sums));
    }
}

// Calls kernel<Bpp, Every>(args) for the pixel layouts the SIMD kernels know.
#define JPG_BY_PIXEL_LAYOUT(kernel, args)                          \
    if (bpp == 3 && every == 1) return kernel<3, 1> args;          \
    if (bpp == 3 && every == 2) return kernel<3, 2> args;          \
    if (bpp == 4 && every == 1) return kernel<4, 1> args;          \
    if (bpp == 4 && every == 2) return kernel<4, 2> args

JPG_SIMD_BODY void componentLineSse2(const uint8_t* in, int bpp, int every, const JpgComponentWeights& k,
                                     uint8_t* out, int32_t count)
{
    // The macro returns from this function on a match, so the plain call below is reached just for
    // other layouts, such as every 4.
    JPG_BY_PIXEL_LAYOUT(componentLineSse2Of, (in, k, out, count));
    componentLinePlain(in, bpp, every, k, out, count);
}

JPG_SIMD_BODY void componentBlockSse2(const uint8_t* in, int64_t lineStep, int bpp, int every,
                                      const JpgComponentWeights& k, uint8_t* out)
{
    JPG_BY_PIXEL_LAYOUT(componentBlockSse2Of, (in, lineStep, k, out));
    componentBlockPlain(in, lineStep, bpp, every, k, out);
}

// The 256-bit intrinsics need a function built for AVX2, so these helpers carry the target
// themselves, and whatever they are inlined into must carry it too.
#define JPG_AVX2_BODY inline __attribute__((always_inline, target("avx2")))

// Eight pixels' sums as in componentLineSse2Of, four per 128-bit half.
template <int Bpp, int Every>
JPG_AVX2_BODY __m256i componentSumsAvx2(const uint8_t* p, const __m256i* factors, const JpgComponentWeights& k)
{
    // Both halves use the 128-bit loader, so its limits on reading ahead hold here as well,
    // counted from the fifth pixel for the upper half.
    const __m128i low = fourPixels<Bpp, Every>(p), high = fourPixels<Bpp, Every>(p + 4 * Bpp * Every);
    const __m256i pixels = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    const __m256i s = _mm256_add_epi32(_mm256_madd_epi16(_mm256_and_si256(pixels, _mm256_set1_epi32(0x00FF00FF)), factors[0]),
                                       _mm256_madd_epi16(_mm256_srli_epi16(pixels, 8), factors[1]));
    return _mm256_and_si256(_mm256_srai_epi32(_mm256_add_epi32(s, _mm256_set1_epi32(k.offset)), 12),
                            _mm256_set1_epi32(0xFF));
}

template <int Bpp>
JPG_AVX2_BODY void componentFactorsAvx2(const JpgComponentWeights& k, __m256i* factors)
{
    factors[0] = _mm256_set1_epi32(factorPair(k.byte[0], k.byte[2]));
    factors[1] = _mm256_set1_epi32(factorPair(k.byte[1], Bpp == 4 ? k.byte[3] : 0));
}

// The 32 bytes of four sums in order (the packs work within 128-bit halves).
JPG_AVX2_BODY void storeSums32(uint8_t* out, const __m256i* sums)
{
    // After the packs the eight groups of four bytes lie as the low halves of sums 0 to 3, then
    // their high halves. The index order 0, 4, 1, 5, 2, 6, 3, 7 puts each low half next to its own
    // high half.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

template <int Bpp, int Every>
__attribute__((target("avx2"))) void componentLineAvx2Of(const uint8_t* in, const JpgComponentWeights& k,
                                                         uint8_t* out, int32_t count)
{
    __m256i factors[2];
    componentFactorsAvx2<Bpp>(k, factors);
    constexpr int step = Bpp * Every;
    int32_t x = 0;
    // The two spare pixels serve the same purpose as in the 128-bit loop: with 3-byte pixels and
    // every 1 the last load ends at byte 99 from x, and 33 pixels end at byte 98.
    for (; x + 34 <= count; x += 32) {
        __m256i sums[4];
        for (int g = 0; g < 4; ++g) sums[g] = componentSumsAvx2<Bpp, Every>(in + (x + 8 * g) * step, factors, k);
        storeSums32(out + x, sums);
    }
    // Up to 33 outputs remain, so the 128-bit loop may take one more group of 16 before its own
    // plain tail.
    componentLineSse2Of<Bpp, Every>(in + x * step, k, out + x, count - x);
}

// Four lines of a block per store.
template <int Bpp, int Every>
__attribute__((target("avx2"))) void componentBlockAvx2Of(const uint8_t* in, int64_t lineStep,
                                                          const JpgComponentWeights& k, uint8_t* out)
{
    __m256i factors[2];
    componentFactorsAvx2<Bpp>(k, factors);
    for (int y = 0; y < 8; y += 4) {
        __m256i sums[4];
        // One sum vector holds a whole line of eight pixels, so g counts lines. The loads reach as
        // far past the eighth pixel as in the 128-bit block kernel.
        for (int g = 0; g < 4; ++g) sums[g] = componentSumsAvx2<Bpp, Every>(in + (y + g) * lineStep, factors, k);
        storeSums32(out + 8 * y, sums);
    }
}

// One entry point per kernel and target.
#define JPG_KERNEL_TARGETS(name, params, args)                                 \
    void name##Baseline params { name##Sse2 args; }                            \
    __attribute__((target("avx2"))) void name##Avx2 params { name##Sse2 args; }

// The suffixes Baseline and Avx2 are the ones JPG_DISPATCH pastes on. The component kernels are
// written out by hand instead, because their AVX2 entries call 256-bit bodies rather than the
// shared Sse2 ones.
JPG_KERNEL_TARGETS(upsampleLine2, (const uint8_t* in, uint8_t* out, int32_t count), (in, out, count))
JPG_KERNEL_TARGETS(yccLinesToRgb, (const uint8_t* const ycc[3], uint8_t* const rgb[3], int32_t count),
                   (ycc, rgb, count))
JPG_KERNEL_TARGETS(splitPixels, (const uint8_t* in, uint8_t* first, uint8_t* second, uint8_t* third, int32_t count),
                   (in, first, second, third, count))
JPG_KERNEL_TARGETS(placePixels, (const uint8_t* const byteLines[4], int bpp, uint8_t* out, int32_t count),
                   (byteLines, bpp, out, count))

void componentLineBaseline(const uint8_t* in, int bpp, int every, const JpgComponentWeights& k, uint8_t* out,
                           int32_t count)
{
    componentLineSse2(in, bpp, every, k, out, count);
}

__attribute__((target("avx2"))) void componentLineAvx2(const uint8_t* in, int bpp, int every,
                                                       const JpgComponentWeights& k, uint8_t* out, int32_t count)
{
    // Layouts without a SIMD form go straight to the plain loop, as in the baseline entry, so both
    // targets accept the same arguments.
    JPG_BY_PIXEL_LAYOUT(componentLineAvx2Of, (in, k, out, count));
    componentLinePlain(in, bpp, every, k, out, count);
}

void componentBlockBaseline(const uint8_t* in, int64_t lineStep, int bpp, int every, const JpgComponentWeights& k,
                            uint8_t* out)
{
    componentBlockSse2(in, lineStep, bpp, every, k, out);
}

__attribute__((target("avx2"))) void componentBlockAvx2(const uint8_t* in, int64_t lineStep, int bpp, int every,
                                                        const JpgComponentWeights& k, uint8_t* out)
{
    JPG_BY_PIXEL_LAYOUT(componentBlockAvx2Of, (in, lineStep, k, out));
    componentBlockPlain(in, lineStep, bpp, every, k, out);
}

#endif

}  // namespace

#if JPG_X86_KERNELS
// The level is read on each call, so a new cap applies from the next line on. The cases return
// from the enclosing function, which must therefore be void and have this as its last statement;
// only Plain leaves the switch and reaches the plain call.
#define JPG_DISPATCH(name, args)                                                  \
    switch (jpgKernelLevelInForce()) {                                                     \
    case JpgKernelLevel::Avx2: return name##Avx2 args;                            \
    case JpgKernelLevel::Sse2: return name##Baseline args;                        \
    case JpgKernelLevel::Plain: break;                                            \
    }                                                                             \
    name##Plain args
#else
// Without SIMD bodies the level is not consulted, so capping it changes nothing here.
#define JPG_DISPATCH(name, args) name##Plain args
#endif

void jpgUpsampleLine2(const uint8_t* in, uint8_t* out, int32_t count)
{
    JPG_DISPATCH(upsampleLine2, (in, out, count));
}

void jpgYccLinesToRgb(const uint8_t* const ycc[3], uint8_t* const rgb[3], int32_t count)
{
    JPG_DISPATCH(yccLinesToRgb, (ycc, rgb, count));
}

void jpgSplitPixels(const uint8_t* in, uint8_t* first, uint8_t* second, uint8_t* third, int32_t count)
{
    JPG_DISPATCH(splitPixels, (in, first, second, third, count));
}

// out is both input and output when an entry of byteLines is null, so its old contents must be
// valid for the bytes to be kept.
void jpgPlacePixels(const uint8_t* const byteLines[4], int bpp, uint8_t* out, int32_t count)
{
    JPG_DISPATCH(placePixels, (byteLines, bpp, out, count));
}

void jpgComponentLine(const uint8_t* in, int bpp, int every, const JpgComponentWeights& k, uint8_t* out,
                      int32_t count)
{
    JPG_DISPATCH(componentLine, (in, bpp, every, k, out, count));
}

// in must point to eight full lines of eight sampled pixels. The SIMD levels may also read a few
// bytes behind the last pixel of a line, which the plain level does not.
void jpgComponentBlock(const uint8_t* in, int64_t lineStep, int bpp, int every, const JpgComponentWeights& k,
                       uint8_t* out)
{
    JPG_DISPATCH(componentBlock, (in, lineStep, bpp, every, k, out));
}
