// Reading and storing option values (see option_values.h).
#include "backend/options/option_values.h"

#include <cstdlib>
#include <cstring>

// Moves option values between the caller's buffer and the scanner's val table. Words are copied
// directly, word arrays by the size in the option's descriptor, and strings as heap copies that
// the val table owns. Both string setters end in one replace step, so the old copy is released in
// one place.
SANE_Word WordOf(const void* value) { return value ? *static_cast<const SANE_Word*>(value) : 0; }

SANE_Status GetNothing(const Qorvane_Scanner*, int, void*) { return SANE_STATUS_GOOD; }

SANE_Status GetWord(const Qorvane_Scanner* s, int option, void* value)
{
    *static_cast<SANE_Word*>(value) = s->val[option].w;
    return SANE_STATUS_GOOD;
}

SANE_Status GetWords(const Qorvane_Scanner* s, int option, void* value)
{
    // The byte count comes from the descriptor, so the caller's buffer and the stored array must
    // both hold at least that many bytes.
    std::memcpy(value, s->val[option].wa, s->opt[option].size);
    return SANE_STATUS_GOOD;
}

SANE_Status GetString(const Qorvane_Scanner* s, int option, void* value)
{
    const char* text = s->val[option].s ? s->val[option].s : "";
    std::memcpy(value, text, std::strlen(text) + 1);
    return SANE_STATUS_GOOD;
}

SANE_Status SetWord(Qorvane_Scanner* s, int option, void* value, SANE_Int*)
{
    s->val[option].w = WordOf(value);
    return SANE_STATUS_GOOD;
}

SANE_Status SetString(Qorvane_Scanner* s, int option, void* value, SANE_Int*)
{
    return ReplaceStringValue(s, option, static_cast<const char*>(value));
}

SANE_Status ReplaceStringValue(Qorvane_Scanner* s, int option, const char* text)
{
    // Copying before the free keeps the old value when memory runs out, and lets text point into
    // the very string being replaced.
    char* copy = strdup(text);
    if (!copy)
        return SANE_STATUS_NO_MEM;
    std::free(s->val[option].s);
    s->val[option].s = copy;
    return SANE_STATUS_GOOD;
}

void RangeConstraint(SANE_Option_Descriptor& d, const SANE_Range* range)
{
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = range;
}

void ListConstraint(SANE_Option_Descriptor& d, const SANE_String_Const* list)
{
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = list;
}
