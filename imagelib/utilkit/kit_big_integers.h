// Signed big integers of fixed size for exact integer work: word 0 holds the sign (0, or
// 0x7fff for a negative value), words 1 to 15 the magnitude in base 2^15, word 1 the
// most significant. Magnitudes wrap modulo 2^225. The sign of a product or quotient is
// negative exactly when one operand is, so a zero may carry the negative sign.
// Arithmetic routines write to out, or over a when out is null; out may be an operand.
#pragma once

#include <cstdint>

struct ikBigInt {
    int32_t word[16];
};

constexpr int32_t kIkBigNegative = 0x7fff;
// Result of the division routines for a zero divisor; nothing is stored then.
constexpr int kIkBigDivideByZero = -4003;

void ikBigFromInt(int n, ikBigInt* out);
// The magnitude folded modulo 2^32, negated for a negative value.
int ikBigToInt(const ikBigInt* a);
void ikBigCopy(const ikBigInt* src, ikBigInt* dst);

// -1, 0 or 1. The signed comparison puts a negative zero below a positive one.
int ikBigCompareMagnitude(const ikBigInt* a, const ikBigInt* b);
int ikBigCompare(const ikBigInt* a, const ikBigInt* b);
int ikBigCompareInt(const ikBigInt* a, int n);
int ikBigCompareMagnitudeInt(const ikBigInt* a, int n);

// Shift the magnitude by k bits (bits pushed out are lost; 225 or more clears it); the
// sign stays.
void ikBigShiftRight(ikBigInt* a, int k, ikBigInt* out);
void ikBigShiftLeft(ikBigInt* a, int k, ikBigInt* out);

void ikBigAdd(ikBigInt* a, const ikBigInt* b, ikBigInt* out);
void ikBigSubtract(ikBigInt* a, const ikBigInt* b, ikBigInt* out);
void ikBigAddInt(ikBigInt* a, int n, ikBigInt* out);
void ikBigSubtractInt(ikBigInt* a, int n, ikBigInt* out);
void ikBigIntSubtract(int n, const ikBigInt* b, ikBigInt* out);
void ikBigMultiply(ikBigInt* a, const ikBigInt* b, ikBigInt* out);
void ikBigMultiplyInt(ikBigInt* a, int n, ikBigInt* out);

// Quotient rounded toward zero, remainder with the sign of a; a null pointer skips that
// result. 0, or kIkBigDivideByZero.
int ikBigDivide(const ikBigInt* a, const ikBigInt* b, ikBigInt* quotient, ikBigInt* remainder);
int ikBigQuotient(ikBigInt* a, const ikBigInt* b, ikBigInt* out);
int ikBigQuotientInt(ikBigInt* a, int n, ikBigInt* out);
int ikBigIntQuotient(int n, const ikBigInt* b, ikBigInt* out);
int ikBigRemainder(ikBigInt* a, const ikBigInt* b, ikBigInt* out);
// The remainder of a / n as an int; 0 for n = 0.
int ikBigRemainderInt(const ikBigInt* a, int n);

// Determinants of matrices given entry by entry in row order.
void ikBigDeterminant3(const ikBigInt* m11, const ikBigInt* m12, const ikBigInt* m13,
                       const ikBigInt* m21, const ikBigInt* m22, const ikBigInt* m23,
                       const ikBigInt* m31, const ikBigInt* m32, const ikBigInt* m33,
                       ikBigInt* out);
void ikBigDeterminant4(const ikBigInt* m11, const ikBigInt* m12, const ikBigInt* m13,
                       const ikBigInt* m14, const ikBigInt* m21, const ikBigInt* m22,
                       const ikBigInt* m23, const ikBigInt* m24, const ikBigInt* m31,
                       const ikBigInt* m32, const ikBigInt* m33, const ikBigInt* m34,
                       const ikBigInt* m41, const ikBigInt* m42, const ikBigInt* m43,
                       const ikBigInt* m44, ikBigInt* out);

// Decimal text; the buffer holds 70 bytes (68 digits, a minus sign, the end byte). Any
// zero magnitude reads "0".
void ikBigToText(const ikBigInt* a, char* text);
