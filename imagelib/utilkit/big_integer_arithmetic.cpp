// Conversions, comparisons, shifts, sums and products of the kit's big integers.
#include <cstring>

#include "imagelib/utilkit/kit_big_integers.h"

namespace {

// Sign-and-magnitude arithmetic on fixed 225-bit integers: word[0] holds the sign and word[1] to
// word[15] hold 15-bit limbs, most significant first. Sums, shifts and products are built in a
// local value, and Store then writes it to out, or over a when out is null, so out may be one of
// the operands. The variants taking an int convert it with ikBigFromInt and use the same routines.
// Bits beyond the top limb are dropped without any report.
constexpr int kLimbs = 15;
constexpr int32_t kLimbMask = 0x7fff;

bool Negative(const ikBigInt& a)
{
    return a.word[0] == kIkBigNegative;
}

int32_t ProductSign(const ikBigInt& a, const ikBigInt& b)
{
    return (a.word[0] + b.word[0]) % 0xfffe;
}

void Store(const ikBigInt& result, ikBigInt* a, ikBigInt* out)
{
    *(out ? out : a) = result;
}

// |a| + |b| modulo 2^225.
void AddMagnitudes(const ikBigInt& a, const ikBigInt& b, ikBigInt* r)
{
    int32_t carry = 0;
    for (int i = kLimbs; i >= 1; --i) {
        // At most 0x7fff + 0x7fff + 1 = 0xffff, so the carry is 0 or 1.
        const int32_t sum = a.word[i] + b.word[i] + carry;
        r->word[i] = sum & kLimbMask;
        carry = sum >> 15;
    }
}

// |a| - |b| for |a| >= |b|.
void SubtractMagnitudes(const ikBigInt& a, const ikBigInt& b, ikBigInt* r)
{
    int32_t borrow = 0;
    for (int i = kLimbs; i >= 1; --i) {
        // The added 0x8000 keeps t positive, and its bit 15 survives only when no borrow is
        // needed. For limbs 3 - 5, t is 32766: the limb becomes 32766 and the borrow 1.
        const int32_t t = a.word[i] - b.word[i] - borrow + 0x8000;
        r->word[i] = t & kLimbMask;
        borrow = 1 - (t >> 15);
    }
}

// a + b where b's sign is taken as bSign.
ikBigInt SignedSum(const ikBigInt& a, const ikBigInt& b, int32_t bSign)
{
    ikBigInt r{};
    if (a.word[0] == bSign) {
        AddMagnitudes(a, b, &r);
        r.word[0] = bSign;
        return r;
    }
    // With opposite signs the smaller magnitude is taken from the larger, as SubtractMagnitudes
    // requires, and the larger one gives the sign.
    const int order = ikBigCompareMagnitude(&a, &b);
    if (order == 0) return r;  // a positive zero
    if (order > 0) {
        SubtractMagnitudes(a, b, &r);
        r.word[0] = a.word[0];
    } else {
        SubtractMagnitudes(b, a, &r);
        r.word[0] = bSign;
    }
    return r;
}

ikBigInt Shifted(const ikBigInt& a, int k, bool left)
{
    ikBigInt r = a;
    if (k <= 0) return r;
    // From 225 bits on, no magnitude bit is left; the sign word stays as it was.
    if (k >= kLimbs * 15) {
        std::memset(r.word + 1, 0, sizeof r.word - sizeof r.word[0]);
        return r;
    }
    // A shift by 20 moves one whole limb and then 5 bits.
    const int whole = k / 15, bits = k % 15;
    for (int n = 1; n <= kLimbs; ++n) {
        // Whole limbs first, in the order that reads each limb before it is overwritten.
        const int i = left ? n : kLimbs + 1 - n;
        const int from = left ? i + whole : i - whole;
        r.word[i] = from >= 1 && from <= kLimbs ? r.word[from] : 0;
    }
    if (bits == 0) return r;
    // Runs in the same direction as the limb move, so the neighbour that supplies the incoming
    // bits has not been shifted yet.
    for (int n = 1; n <= kLimbs; ++n) {
        const int i = left ? n : kLimbs + 1 - n;
        if (left) {
            const int32_t below = i < kLimbs ? r.word[i + 1] >> (15 - bits) : 0;
            r.word[i] = ((r.word[i] << bits) & kLimbMask) | below;
        } else {
            const int32_t above = i > 1 ? (r.word[i - 1] << (15 - bits)) & kLimbMask : 0;
            r.word[i] = (r.word[i] >> bits) | above;
        }
    }
    return r;
}

}  // namespace

void ikBigFromInt(int n, ikBigInt* out)
{
    std::memset(out, 0, sizeof *out);
    // Widened before negation because -INT_MIN does not fit an int; its magnitude 2^31 is stored
    // as 2 in word[13] and zeros below.
    const int64_t wide = n;
    const uint64_t magnitude = uint64_t(wide < 0 ? -wide : wide);
    out->word[0] = n < 0 ? kIkBigNegative : 0;
    out->word[13] = int32_t(magnitude >> 30);
    out->word[14] = int32_t(magnitude >> 15) & kLimbMask;
    out->word[15] = int32_t(magnitude) & kLimbMask;
}

int ikBigToInt(const ikBigInt* a)
{
    // Unsigned, so larger values wrap modulo 2^32 without undefined behaviour: 2^32 + 5 comes back
    // as 5.
    uint32_t folded = 0;
    for (int i = 1; i <= kLimbs; ++i) folded = (folded << 15) + uint32_t(a->word[i]);
    return int(Negative(*a) ? 0u - folded : folded);
}

void ikBigCopy(const ikBigInt* src, ikBigInt* dst)
{
    *dst = *src;
}

int ikBigCompareMagnitude(const ikBigInt* a, const ikBigInt* b)
{
    for (int i = 1; i <= kLimbs; ++i) {
        const uint32_t x = uint32_t(a->word[i]), y = uint32_t(b->word[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int ikBigCompare(const ikBigInt* a, const ikBigInt* b)
{
    if (Negative(*a) != Negative(*b)) return Negative(*a) ? -1 : 1;
    const int order = ikBigCompareMagnitude(a, b);
    // Between two negatives the larger magnitude is the smaller number: -5 against -3 gives -1.
    return Negative(*a) ? -order : order;
}

int ikBigCompareInt(const ikBigInt* a, int n)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    return ikBigCompare(a, &b);
}

// The sign of n is ignored too, so -7 compares like 7.
int ikBigCompareMagnitudeInt(const ikBigInt* a, int n)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    return ikBigCompareMagnitude(a, &b);
}

void ikBigShiftRight(ikBigInt* a, int k, ikBigInt* out)
{
    Store(Shifted(*a, k, false), a, out);
}

void ikBigShiftLeft(ikBigInt* a, int k, ikBigInt* out)
{
    Store(Shifted(*a, k, true), a, out);
}

void ikBigAdd(ikBigInt* a, const ikBigInt* b, ikBigInt* out)
{
    Store(SignedSum(*a, *b, b->word[0]), a, out);
}

void ikBigSubtract(ikBigInt* a, const ikBigInt* b, ikBigInt* out)
{
    // Adds b with its sign flipped: 5 - (-3) becomes 5 + 3.
    Store(SignedSum(*a, *b, Negative(*b) ? 0 : kIkBigNegative), a, out);
}

void ikBigAddInt(ikBigInt* a, int n, ikBigInt* out)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    ikBigAdd(a, &b, out);
}

void ikBigSubtractInt(ikBigInt* a, int n, ikBigInt* out)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    ikBigSubtract(a, &b, out);
}

// Needs a non-null out, since a null one would send the result into the local a, where it is lost.
void ikBigIntSubtract(int n, const ikBigInt* b, ikBigInt* out)
{
    ikBigInt a;
    ikBigFromInt(n, &a);
    ikBigSubtract(&a, b, out);
}

void ikBigMultiply(ikBigInt* a, const ikBigInt* b, ikBigInt* out)
{
    // Kept apart from the operands, whose limbs are read until the last round; a, b and out may
    // all be the same number.
    ikBigInt r{};
    r.word[0] = ProductSign(*a, *b);
    // Schoolbook product; limb i of a times limb 15 - j of b lands on limb i - j, and
    // everything above limb 1 is dropped (the magnitude wraps modulo 2^225).
    for (int i = kLimbs; i >= 1; --i) {
        uint64_t carry = 0;
        for (int j = 0; j < i; ++j) {
            // The largest possible t is 0x7fff * 0x7fff + 2 * 0x7fff = 2^30 - 1, so the carry
            // always fits 15 bits.
            const uint64_t t = carry + uint64_t(a->word[i]) * uint64_t(b->word[kLimbs - j]) +
                               uint64_t(r.word[i - j]);
            r.word[i - j] = int32_t(t & kLimbMask);
            carry = t >> 15;
        }
    }
    Store(r, a, out);
}

void ikBigMultiplyInt(ikBigInt* a, int n, ikBigInt* out)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    ikBigMultiply(a, &b, out);
}
