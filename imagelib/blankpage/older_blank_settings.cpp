// The module values of the older entry, their setters and its small helpers.
#include <cstring>

#include "imagelib/blankpage/older_blank_page.h"
#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/services/logger.h"

namespace {

// Keeps the older entry's settings in one static object and offers setters and small comparison
// helpers around it. Each setter logs and overwrites one field, which blank_page picks up on its
// next call; a value therefore holds for all later pages until it is set again.
constexpr const char* kIndent = "   ";

int32_t ReadInt(const void* p)
{
    int32_t v;
    // Copying the bytes lets the comparators read elements without relying on their alignment.
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

OlderBlankState& OlderBlank()
{
    // Built on first use and returned by reference, so callers change the one shared state.
    static OlderBlankState state;
    return state;
}

void DoG4Processing(uint64_t size)
{
    MDBG(2, "", kIndent, "=>[%s:%d] %s in\n", VELTRO_HERE);
    OlderBlank().g4Reference = size;
    MDBG(5, "", kIndent, "[%s:%d] G4Size=%d\n", VeltroSourceName(__FILE__), __LINE__, int(size));
    MDBG(2, "", kIndent, "<=[%s:%d] %s out\n", VELTRO_HERE);
}

void BackgroundColor(int32_t value)
{
    MDBG(2, "", kIndent, "=>[%s:%d] %s in\n", VELTRO_HERE);
    OlderBlank().background_value = value;
    MDBG(5, "", kIndent, "[%s:%d] background_value=%d\n", VeltroSourceName(__FILE__), __LINE__, value);
    MDBG(2, "", kIndent, "<=[%s:%d] %s out\n", VELTRO_HERE);
}

void ChangeThreshold(double value)
{
    MDBG(2, "", kIndent, "=>[%s:%d] %s in\n", VELTRO_HERE);
    MDBG(2, "", kIndent, "[%s:%d] value=%f\n", VeltroSourceName(__FILE__), __LINE__, value);
    OlderBlank().threshold = value;
    MDBG(2, "", kIndent, "<=[%s:%d] %s out(DefThreshold=%f)\n", VELTRO_HERE, value);
}

int cmp_int_less(const void* a, const void* b)
{
    return ReadInt(a) < ReadInt(b) ? 1 : 0;
}

// For a = 3 and b = 10 the result is 7, positive, so qsort puts 10 first.
int cmp_desc(const void* a, const void* b)
{
    // unsigned, so the difference wraps instead of overflowing
    return int(int32_t(uint32_t(ReadInt(b)) - uint32_t(ReadInt(a))));
}

int constant_one()
{
    return 1;
}
