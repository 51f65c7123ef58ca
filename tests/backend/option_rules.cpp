// The option rules of option_rules.h.
#include "tests/backend/option_rules.h"

#include <cstring>

// Checks SANE option descriptors and their values with gtest expectations. A descriptor is checked
// first by type, then by constraint; a value is then checked against its descriptor. The value
// check follows the constraint pointers without testing them, so it needs a descriptor that has
// passed the first check. A failed ASSERT leaves only the function it stands in, and the caller
// carries on.
bool HasValue(const SANE_Option_Descriptor& d)
{
    return d.type != SANE_TYPE_GROUP && d.type != SANE_TYPE_BUTTON;
}

// Type, size, unit, capabilities and constraint agree with each other.
void ExpectConsistentDescriptor(const SANE_Option_Descriptor& d)
{
    EXPECT_NE(d.title, nullptr);
    EXPECT_NE(d.desc, nullptr);
    if (d.type == SANE_TYPE_GROUP)
        return;  // only title and type count
    const SANE_Int cap = d.cap;
    EXPECT_FALSE((cap & SANE_CAP_SOFT_SELECT) && (cap & SANE_CAP_HARD_SELECT));
    if (cap & SANE_CAP_SOFT_SELECT) {
        EXPECT_TRUE(cap & SANE_CAP_SOFT_DETECT) << "settable but not readable";
    }
    // SANE_UNIT_MICROSECOND is the last unit in the SANE enum, so anything above it is unknown.
    EXPECT_LE(d.unit, SANE_UNIT_MICROSECOND);

    const SANE_Int word = sizeof(SANE_Word);
    switch (d.type) {
    case SANE_TYPE_BOOL:
        EXPECT_EQ(d.size, word);
        EXPECT_EQ(d.constraint_type, SANE_CONSTRAINT_NONE);
        break;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED:
        EXPECT_GT(d.size, 0);
        // Numeric options may be arrays: 256 words of 4 bytes give size 1024.
        EXPECT_EQ(d.size % word, 0);
        EXPECT_NE(d.constraint_type, SANE_CONSTRAINT_STRING_LIST);
        break;
    case SANE_TYPE_STRING:
        EXPECT_GT(d.size, 0);
        EXPECT_TRUE(d.constraint_type == SANE_CONSTRAINT_NONE ||
                    d.constraint_type == SANE_CONSTRAINT_STRING_LIST);
        break;
    case SANE_TYPE_BUTTON:
        EXPECT_EQ(d.constraint_type, SANE_CONSTRAINT_NONE);
        break;
    // Groups returned earlier, so they do not land here.
    default:
        ADD_FAILURE() << "unknown type " << d.type;
    }

    switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        ASSERT_NE(d.constraint.range, nullptr);
        EXPECT_LE(d.constraint.range->min, d.constraint.range->max);
        EXPECT_GE(d.constraint.range->quant, 0);
        break;
    case SANE_CONSTRAINT_WORD_LIST:
        ASSERT_NE(d.constraint.word_list, nullptr);
        // Element 0 holds the count of the words after it: {3, 75, 150, 300} lists three.
        EXPECT_GT(d.constraint.word_list[0], 0);
        break;
    case SANE_CONSTRAINT_STRING_LIST:
        ASSERT_NE(d.constraint.string_list, nullptr);
        EXPECT_NE(d.constraint.string_list[0], nullptr) << "empty list";
        // The size includes the terminating NUL, hence the strict comparison: "Gray" needs at
        // least 5 bytes.
        for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s)
            EXPECT_LT(static_cast<SANE_Int>(std::strlen(*s)), d.size) << *s;
        break;
    default:
        break;
    }
}

void ExpectValueWithinConstraint(const SANE_Option_Descriptor& d, const std::vector<SANE_Word>& v)
{
    // String values sit as bytes in the word vector, which must hold at least d.size bytes.
    const char* text = reinterpret_cast<const char*>(v.data());
    if (d.type == SANE_TYPE_STRING) {
        // strnlen returns d.size when it finds no NUL; stopping then keeps strcmp from running
        // past the value.
        ASSERT_LT(strnlen(text, d.size), static_cast<size_t>(d.size)) << "unterminated";
        if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            bool listed = false;
            for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s)
                listed = listed || std::strcmp(*s, text) == 0;
            EXPECT_TRUE(listed) << text;
        }
    } else if (d.type == SANE_TYPE_BOOL) {
        EXPECT_TRUE(v[0] == SANE_FALSE || v[0] == SANE_TRUE) << v[0];
    } else if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
        // Every array element must lie in the range; a size of 4 means one pass.
        for (size_t i = 0; i < d.size / sizeof(SANE_Word); ++i) {
            EXPECT_GE(v[i], d.constraint.range->min) << "element " << i;
            EXPECT_LE(v[i], d.constraint.range->max) << "element " << i;
        }
    }
}

