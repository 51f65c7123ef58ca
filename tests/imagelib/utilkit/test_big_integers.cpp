// The kit's big integers. Expected values are Python integers with the magnitude taken
// modulo 2^225, quotients truncated toward zero and remainders signed like the dividend.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "imagelib/utilkit/kit_big_integers.h"

namespace {

// Reads decimal digits with an optional leading minus, by multiplying by ten and adding the next
// digit with the kit's own routines. A fault in those two would therefore show up in nearly every
// test here.
ikBigInt Big(const std::string& text)
{
    ikBigInt v;
    ikBigFromInt(0, &v);
    const bool negative = text[0] == '-';
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        ikBigMultiplyInt(&v, 10, nullptr);
        ikBigAddInt(&v, text[i] - '0', nullptr);
    }
    // The sign goes in last because the digits are added to a positive value: with the sign set
    // early, "-12" would become -10 + 2 = -8.
    if (negative) v.word[0] = kIkBigNegative;
    return v;
}

std::string Text(const ikBigInt& v)
{
    // The largest magnitude, 2^225 - 1, has 68 digits; a minus sign and the terminating zero make
    // 70.
    char text[70];
    ikBigToText(&v, text);
    return text;
}

const char* const kMax = "53919893334301279589334030174039261347274288845081144962207220498431";  // 2^225 - 1
const char* const kTwo224 = "26959946667150639794667015087019630673637144422540572481103610249216";
const char* const kA = "123456789012345678901234567890123456789";
const char* const kB = "987654321098765432109876543210";

TEST(BigIntegers, Arithmetic)
{
    // Results wrap by magnitude. In the second case both operands are 2^224 + 12345, so the sum
    // 2^225 + 24690 leaves 24690; 2^200 x 2^100 is a multiple of 2^225 and leaves 0. Division
    // truncates toward zero: -7 = 2 x -3 - 1, and 7 = -2 x -3 + 1.
    struct {
        std::string a;
        char op;
        std::string b, expected;
    } cases[] = {
        {kMax, '+', "1", "0"},  // the carry out of the top limb is dropped
        {"26959946667150639794667015087019630673637144422540572481103610261561", '+',
         "26959946667150639794667015087019630673637144422540572481103610261561", "24690"},
        {kB, '-', kA, "-123456788024691357802469135780246913579"},
        {"-5", '-', "-7", "2"},
        {"-5", '+', "3", "-2"},
        {"1606938044258990275541962092341162602522202993782792835301376", '*',
         "1267650600228229401496703205376", "0"},  // 2^200 x 2^100
        {kA, '*', kB, "14092844468419236047516972385666333268813714643061456455696685355826"},
        {std::string("-") + kA, '*', kB, "-14092844468419236047516972385666333268813714643061456455696685355826"},
        {"1361129467683753853853498429727072845830", '/', "7", "194447066811964836264785489961010406547"},
        {"1361129467683753853853498429727072845830", '%', "7", "1"},  // (2^130 + 6) / 7
        {"-7", '/', "2", "-3"},
        {"-7", '%', "2", "-1"},
        {"7", '/', "-2", "-3"},
        {"7", '%', "-2", "1"},
        {"-3", '%', "5", "-3"},
        {kA, '/', kB, "124999998"},
        {std::string("-") + kA, '%', kB, "-850308642085030864208626543209"},
        // Dividends past 2^224: the divisor doubles up to the top bit and no further.
        {kMax, '/', "3", "17973297778100426529778010058013087115758096281693714987402406832810"},
        {kMax, '%', "3", "1"},
        {kMax, '/', "1", kMax},
        {kMax, '/', kTwo224, "1"},
        {kMax, '%', kTwo224, "26959946667150639794667015087019630673637144422540572481103610249215"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " " + c.op + " " + c.b);
        ikBigInt a = Big(c.a), b = Big(c.b), out;
        switch (c.op) {
        case '+': ikBigAdd(&a, &b, &out); break;
        case '-': ikBigSubtract(&a, &b, &out); break;
        case '*': ikBigMultiply(&a, &b, &out); break;
        case '/': ASSERT_EQ(ikBigQuotient(&a, &b, &out), 0); break;
        default: ASSERT_EQ(ikBigRemainder(&a, &b, &out), 0); break;
        }
        EXPECT_EQ(Text(out), c.expected);
        EXPECT_EQ(Text(a), Text(Big(c.a)));  // operands stay when out is given
        // Addition, subtraction and division may write over their second operand. Multiplication
        // is left out, so nothing here vouches for the same use of it.
        if (c.op != '*') {
            // The result may land on the second operand.
            ikBigInt b2 = b;
            if (c.op == '+') ikBigAdd(&a, &b2, &b2);
            if (c.op == '-') ikBigSubtract(&a, &b2, &b2);
            // Either output of the division may be null when just the other is wanted; this line
            // and the next try both ways round.
            if (c.op == '/') ikBigDivide(&a, &b2, &b2, nullptr);
            if (c.op == '%') ikBigDivide(&a, &b2, nullptr, &b2);
            EXPECT_EQ(Text(b2), c.expected);
        }
    }
}

TEST(BigIntegers, Shifts)
{
    // A magnitude is fifteen words of 15 bits, so the counts mix whole words and bits: 16 is one
    // word and one bit, 224 is fourteen words and 14 bits. A shift of 239 passes all fifteen words
    // and must give 0.
    struct {
        std::string a;
        bool left;
        int k;
        std::string expected;
    } cases[] = {
        {"5", true, 16, "327680"},
        {"1", true, 224, kTwo224},
        {"1", true, 225, "0"},
        {kB, true, 100, "1252000592958854413863348229429239652046090310850041568296960"},
        {"-3", true, 0, "-3"},
        {kA, false, 77, "816968498872495"},
        {kMax, false, 224, "1"},
        {kMax, false, 239, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + (c.left ? " << " : " >> ") + std::to_string(c.k));
        ikBigInt a = Big(c.a);
        // A null output makes the shift work in place, so a itself holds the result.
        if (c.left)
            ikBigShiftLeft(&a, c.k, nullptr);
        else
            ikBigShiftRight(&a, c.k, nullptr);
        EXPECT_EQ(Text(a), c.expected);
    }
}

TEST(BigIntegers, SignsZerosAndConversions)
{
    ikBigInt v;
    ikBigFromInt(-1, &v);
    // The sign has a word of its own and the magnitude follows with the lowest limb in word 15, so
    // -1 is stored as the sign and a 1, not in two's complement.
    EXPECT_EQ(v.word[0], kIkBigNegative);
    EXPECT_EQ(v.word[15], 1);
    // The magnitude 2^31 does not fit an int, which makes this the awkward input. In 15-bit limbs
    // it is 2 x 2^30, hence a 2 in word 13 and zeros below.
    ikBigFromInt(INT_MIN, &v);
    EXPECT_EQ((std::vector<int32_t>{v.word[0], v.word[13], v.word[14], v.word[15]}),
              (std::vector<int32_t>{kIkBigNegative, 2, 0, 0}));
    EXPECT_EQ(Text(v), "-2147483648");
    EXPECT_EQ(ikBigToInt(&v), INT_MIN);
    v = Big("1099511627781");  // 2^40 + 5 folds to 5
    EXPECT_EQ(ikBigToInt(&v), 5);
    v = Big("-7");
    EXPECT_EQ(ikBigToInt(&v), -7);
    EXPECT_EQ(Text(v), "-7");
    EXPECT_EQ(Text(Big("0")), "0");
    EXPECT_EQ(Text(Big("12345678901234567890")), "12345678901234567890");

    // A negative zero compares below a positive zero and equal in magnitude.
    ikBigInt five = Big("5"), minusFive = Big("-5"), zero = Big("0"), product, sum, quotient;
    // A product or quotient takes its sign from the operands even when it comes out as zero: -5 x
    // 0 and -3 / 5 both give a negative zero. The sum 5 + -5 gives a positive one.
    ikBigMultiply(&minusFive, &zero, &product);
    ikBigAdd(&five, &minusFive, &sum);
    ikBigInt minusThree = Big("-3");
    ikBigQuotient(&minusThree, &five, &quotient);
    EXPECT_EQ(product.word[0], kIkBigNegative);
    EXPECT_EQ(sum.word[0], 0);
    EXPECT_EQ(quotient.word[0], kIkBigNegative);
    EXPECT_EQ(Text(product), "0");
    // The plain comparison tells the two zeros apart, so code that asks whether a value is zero
    // has to compare magnitudes.
    EXPECT_EQ(ikBigCompare(&product, &sum), -1);
    EXPECT_EQ(ikBigCompareMagnitude(&product, &sum), 0);
    // The values are 2^224 and -(2^224 - 1): opposite signs, with magnitudes that differ by one.
    ikBigInt big = Big(kTwo224), below = Big("-26959946667150639794667015087019630673637144422540572481103610249215");
    EXPECT_EQ(ikBigCompare(&big, &below), 1);
    EXPECT_EQ(ikBigCompareMagnitude(&below, &big), -1);
    EXPECT_EQ(ikBigCompare(&minusFive, &minusThree), -1);
    EXPECT_EQ(ikBigCompareInt(&minusFive, -5), 0);
    EXPECT_EQ(ikBigCompareMagnitudeInt(&minusFive, 5), 0);
    // This is -2^200, so a right shift by 230 clears all its bits. The sign stays, which again
    // leaves a negative zero.
    ikBigInt shifted = Big("-1606938044258990275541962092341162602522202993782792835301376");
    ikBigShiftRight(&shifted, 230, nullptr);
    EXPECT_EQ(shifted.word[0], kIkBigNegative);
    EXPECT_EQ(ikBigCompareMagnitudeInt(&shifted, 0), 0);
}

TEST(BigIntegers, DivisionByZeroIsRefused)
{
    // 11 and 12 are markers: a refused division must leave both outputs as they were.
    ikBigInt a = Big(kA), zero = Big("0"), q = Big("11"), r = Big("12");
    EXPECT_EQ(ikBigDivide(&a, &zero, &q, &r), kIkBigDivideByZero);
    EXPECT_EQ(Text(q), "11");
    EXPECT_EQ(Text(r), "12");
    EXPECT_EQ(ikBigQuotientInt(&a, 0, nullptr), kIkBigDivideByZero);
    EXPECT_EQ(ikBigIntQuotient(5, &zero, &q), kIkBigDivideByZero);
    // This call returns the remainder itself, not a status, so the 0 for a zero divisor looks just
    // like an exact division. Callers must test the divisor first.
    EXPECT_EQ(ikBigRemainderInt(&a, 0), 0);
    EXPECT_EQ(Text(a), kA);
}

TEST(BigIntegers, Determinants)
{
    auto det3 = [](const std::vector<std::string>& m) {
        std::vector<ikBigInt> v;
        for (const std::string& s : m) v.push_back(Big(s));
        ikBigInt out;
        // The addresses are taken after the last push_back, since a growing vector moves its
        // elements.
        ikBigDeterminant3(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &out);
        return Text(out);
    };
    EXPECT_EQ(det3({"1", "0", "0", "0", "1", "0", "0", "0", "1"}), "1");
    // Along the first row: 2 x (0 + 40) + 3 x (24 + 35) + 1 x (32 - 0) = 80 + 177 + 32 = 289.
    EXPECT_EQ(det3({"2", "-3", "1", "4", "0", "-5", "7", "8", "6"}), "289");
    // Entries x * 10^15 + 7: the products run far past 64 bits.
    auto det4 = [](const std::vector<int>& rowOrder) {
        const int m[4][4] = {{3, 1, 4, 1}, {5, 9, 2, 6}, {5, 3, 5, 8}, {9, 7, 9, 3}};
        std::vector<ikBigInt> v;
        for (int r : rowOrder)
            for (int c = 0; c < 4; ++c) v.push_back(Big(std::to_string(m[r][c]) + "000000000000007"));
        ikBigInt out;
        ikBigDeterminant4(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                          &v[10], &v[11], &v[12], &v[13], &v[14], &v[15], &out);
        return Text(out);
    };
    // The small matrix has determinant 98, which gives the leading 98 x 10^60; the added sevens
    // contribute 378 x 10^45. The total stays well below 2^225, so nothing wraps.
    EXPECT_EQ(det4({0, 1, 2, 3}), "98000000000000378000000000000000000000000000000000000000000000");
    // Swapping the two middle rows must flip the sign and leave the magnitude alone.
    EXPECT_EQ(det4({0, 2, 1, 3}), "-98000000000000378000000000000000000000000000000000000000000000");
}

}  // namespace
