// Determinants of 3 x 3 and 4 x 4 matrices of the kit's big integers.
#include "imagelib/utilkit/kit_big_integers.h"

namespace {

// sum += sign * x * y * z
void AddProduct(ikBigInt* sum, int sign, const ikBigInt* x, const ikBigInt* y, const ikBigInt* z)
{
    ikBigInt p = *x;
    ikBigMultiply(&p, y, nullptr);
    if (z) ikBigMultiply(&p, z, nullptr);
    if (sign > 0)
        ikBigAdd(sum, &p, nullptr);
    else
        ikBigSubtract(sum, &p, nullptr);
}

}  // namespace

void ikBigDeterminant3(const ikBigInt* m11, const ikBigInt* m12, const ikBigInt* m13,
                       const ikBigInt* m21, const ikBigInt* m22, const ikBigInt* m23,
                       const ikBigInt* m31, const ikBigInt* m32, const ikBigInt* m33,
                       ikBigInt* out)
{
    // The rule of Sarrus, summed in a local so that out may be one of the entries.
    ikBigInt sum{};
    AddProduct(&sum, 1, m11, m22, m33);
    AddProduct(&sum, 1, m21, m32, m13);
    AddProduct(&sum, 1, m31, m12, m23);
    AddProduct(&sum, -1, m31, m22, m13);
    AddProduct(&sum, -1, m11, m32, m23);
    AddProduct(&sum, -1, m21, m12, m33);
    *out = sum;
}

void ikBigDeterminant4(const ikBigInt* m11, const ikBigInt* m12, const ikBigInt* m13,
                       const ikBigInt* m14, const ikBigInt* m21, const ikBigInt* m22,
                       const ikBigInt* m23, const ikBigInt* m24, const ikBigInt* m31,
                       const ikBigInt* m32, const ikBigInt* m33, const ikBigInt* m34,
                       const ikBigInt* m41, const ikBigInt* m42, const ikBigInt* m43,
                       const ikBigInt* m44, ikBigInt* out)
{
    // Expansion along the first column; minor k leaves out row k and column 1.
    const ikBigInt* rows[4][4] = {{m11, m12, m13, m14}, {m21, m22, m23, m24},
                                  {m31, m32, m33, m34}, {m41, m42, m43, m44}};
    ikBigInt sum{};
    for (int k = 0; k < 4; ++k) {
        const ikBigInt* const* r[3];
        for (int i = 0, n = 0; i < 4; ++i)
            if (i != k) r[n++] = rows[i];
        ikBigInt minor;
        ikBigDeterminant3(r[0][1], r[0][2], r[0][3], r[1][1], r[1][2], r[1][3], r[2][1], r[2][2],
                          r[2][3], &minor);
        AddProduct(&sum, k % 2 ? -1 : 1, rows[k][0], &minor, nullptr);
    }
    *out = sum;
}
