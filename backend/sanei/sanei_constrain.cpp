// Option value constraints (see sanei_constrain.h).
#include "backend/sanei/sanei_constrain.h"
#include "pelvox/ascii_case.h"


#include <cstdint>
#include <cstring>

namespace {

// Fits an option value in place to its descriptor's constraint. sanei_constrain_value sends each
// word of a range option through a clamp and a snap to the nearest step, and a string through a
// case-blind search that accepts a full entry or an unambiguous prefix and writes back the list's
// spelling. Booleans must be SANE_FALSE or SANE_TRUE.
SANE_Word fitToRange(SANE_Word w, const SANE_Range& r)
{
    // 64 bits keep the sums below from overflowing a SANE_Word.
    int64_t v = w;
    if (v < r.min)
        v = r.min;
    if (v > r.max)
        v = r.max;
    if (r.quant > 0) {
        // Half a step is added before the division to round to nearest. With min 0, max 110 and
        // quant 30, 50 becomes 60, and 110 becomes 120, then is cut to 110.
        v = r.min + (v - r.min + r.quant / 2) / r.quant * r.quant;
        // A maximum off the step grid stays reachable: it is the value such an option
        // (the scan area's far edge) reports after the open.
        if (v > r.max)
            v = r.max;
    }
    return static_cast<SANE_Word>(v);
}

SANE_Status fitToStringList(const SANE_Option_Descriptor* opt, char* value)
{
    if (opt->size <= 0)
        return SANE_STATUS_INVAL;
    const size_t len = strnlen(value, static_cast<size_t>(opt->size));
    if (len == static_cast<size_t>(opt->size))
        return SANE_STATUS_INVAL;  // no terminator inside the option's buffer
    const SANE_String_Const* list = opt->constraint.string_list;
    const SANE_String_Const* match = nullptr;
    int prefixMatches = 0;
    for (const SANE_String_Const* e = list; *e; ++e) {
        // A full match overrides prefixes counted earlier: "Gray" is accepted even after "Gray16".
        if (AsciiCompareNoCase(*e, value) == 0) {
            match = e;
            prefixMatches = 1;
            break;
        }
        // An empty value would be a prefix of every entry.
        if (len > 0 && AsciiCompareNoCase(*e, value, len) == 0) {
            match = e;
            ++prefixMatches;
        }
    }
    if (!match || prefixMatches != 1)
        return SANE_STATUS_INVAL;
    const size_t entryLen = std::strlen(*match);
    // Leaves room for the terminator copied below.
    if (entryLen >= static_cast<size_t>(opt->size))
        return SANE_STATUS_INVAL;
    std::memcpy(value, *match, entryLen + 1);
    return SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status sanei_constrain_value(const SANE_Option_Descriptor* opt, void* value,
                                  SANE_Word* info)
{
    if (!opt || !value)
        return SANE_STATUS_INVAL;
    switch (opt->constraint_type) {
    case SANE_CONSTRAINT_RANGE: {
        auto* words = static_cast<SANE_Word*>(value);
        const int count = opt->size > 0 ? opt->size / static_cast<int>(sizeof(SANE_Word)) : 1;
        for (int i = 0; i < count; ++i) {
            const SANE_Word fitted = fitToRange(words[i], *opt->constraint.range);
            if (fitted != words[i]) {
                words[i] = fitted;
                // OR-ed in, so flags already set survive.
                if (info)
                    *info |= SANE_INFO_INEXACT;
            }
        }
        return SANE_STATUS_GOOD;
    }
    case SANE_CONSTRAINT_STRING_LIST:
        return fitToStringList(opt, static_cast<char*>(value));
    default:
        break;
    }
    if (opt->type == SANE_TYPE_BOOL) {
        const SANE_Word b = *static_cast<SANE_Word*>(value);
        if (b != SANE_FALSE && b != SANE_TRUE)
            return SANE_STATUS_INVAL;
    }
    return SANE_STATUS_GOOD;
}
