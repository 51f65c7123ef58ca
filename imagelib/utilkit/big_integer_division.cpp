// Division with remainder of the kit's big integers, and their decimal text.
#include <algorithm>
#include <cstring>

#include "imagelib/utilkit/kit_big_integers.h"

namespace {

constexpr int kLimbs = 15;
constexpr int kBits = kLimbs * 15;

bool IsZero(const ikBigInt& a)
{
    return std::all_of(a.word + 1, a.word + 16, [](int32_t limb) { return limb == 0; });
}

// Bit n of the magnitude, counted from the least significant bit.
void SetBit(ikBigInt* a, int n)
{
    a->word[kLimbs - n / 15] |= 1 << (n % 15);
}

}  // namespace

int ikBigDivide(const ikBigInt* a, const ikBigInt* b, ikBigInt* quotient, ikBigInt* remainder)
{
    if (IsZero(*b)) return kIkBigDivideByZero;
    ikBigInt r = *a, d = *b, q{};
    r.word[0] = d.word[0] = 0;
    // Restoring long division. The divisor doubles until it passes the remainder or its
    // top bit is set, so a dividend near 2^225 cannot wrap it to zero.
    int n = 0;
    while (ikBigCompareMagnitude(&d, &r) <= 0 && !(d.word[1] & 0x4000)) {
        ikBigShiftLeft(&d, 1, nullptr);
        ++n;
    }
    auto takeIfFits = [&](int bit) {
        if (ikBigCompareMagnitude(&d, &r) > 0) return;
        SetBit(&q, bit);
        ikBigSubtract(&r, &d, nullptr);
    };
    takeIfFits(n);  // fits only when the doubling stopped at the top bit
    for (int bit = n - 1; bit >= 0; --bit) {
        ikBigShiftRight(&d, 1, nullptr);
        takeIfFits(bit);
    }
    q.word[0] = (a->word[0] + b->word[0]) % 0xfffe;
    r.word[0] = a->word[0];
    if (quotient) *quotient = q;
    if (remainder) *remainder = r;
    return 0;
}

int ikBigQuotient(ikBigInt* a, const ikBigInt* b, ikBigInt* out)
{
    return ikBigDivide(a, b, out ? out : a, nullptr);
}

int ikBigQuotientInt(ikBigInt* a, int n, ikBigInt* out)
{
    ikBigInt b;
    ikBigFromInt(n, &b);
    return ikBigQuotient(a, &b, out);
}

int ikBigIntQuotient(int n, const ikBigInt* b, ikBigInt* out)
{
    ikBigInt a;
    ikBigFromInt(n, &a);
    return ikBigDivide(&a, b, out, nullptr);
}

int ikBigRemainder(ikBigInt* a, const ikBigInt* b, ikBigInt* out)
{
    return ikBigDivide(a, b, nullptr, out ? out : a);
}

int ikBigRemainderInt(const ikBigInt* a, int n)
{
    ikBigInt b, r;
    ikBigFromInt(n, &b);
    if (ikBigDivide(a, &b, nullptr, &r) != 0) return 0;
    return ikBigToInt(&r);
}

void ikBigToText(const ikBigInt* a, char* text)
{
    ikBigInt rest = *a;
    rest.word[0] = 0;
    char digits[70];
    int count = 0;
    while (!IsZero(rest)) {
        digits[count++] = char('0' + ikBigRemainderInt(&rest, 10));
        ikBigQuotientInt(&rest, 10, nullptr);
    }
    if (count == 0) {
        std::strcpy(text, "0");
        return;
    }
    char* p = text;
    if (a->word[0] == kIkBigNegative) *p++ = '-';
    while (count > 0) *p++ = digits[--count];
    *p = 0;
}
