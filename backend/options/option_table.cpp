// The option table (see option_table.h).
#include "backend/options/option_table.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "backend/options/option_handlers.h"
#include "backend/options/option_rows.h"
#include "backend/options/string_lists.h"

namespace {

// A listed string's size fits the longest entry (at least one byte, so an empty list
// still has room for an empty value).
SANE_Int ValueSize(const OptionRow& row, const SANE_Option_Descriptor& d)
{
    if (row.size != kFitsList)
        return row.size;
    const size_t size = max_string_size(d.constraint.string_list);
    return static_cast<SANE_Int>(size ? size : 1);
}

// Describes the option from its row, then stores its initial value; the rows run in
// option order, as later rows read what earlier ones set (the source before the area).
SANE_Status BuildOption(Qorvane_Scanner* s, int option, const OptionStart& start)
{
    const OptionRow& row = OptionRowOf(option);
    SANE_Option_Descriptor& d = s->opt[option];
    d.name = row.name;
    d.title = row.title;
    d.desc = row.desc;
    d.type = row.type;
    d.unit = row.unit;
    d.cap = row.cap | (row.active && !row.active(s, start) ? SANE_CAP_INACTIVE : 0);
    d.constraint_type = SANE_CONSTRAINT_NONE;
    if (row.constrain)
        row.constrain(s, start, d);
    d.size = ValueSize(row, d);
    return row.initial ? row.initial(s, option, start) : SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status InitSANEOptions(Qorvane_Scanner* s)
{
    FreeSANEOptions(s);
    std::memset(s->opt, 0, sizeof s->opt);
    std::memset(s->val, 0, sizeof s->val);
    const OptionStart start = ReadOptionStart(*s);
    for (int option = 0; option < NUM_OPTIONS; ++option) {
        const SANE_Status st = BuildOption(s, option, start);
        if (st != SANE_STATUS_GOOD)
            return st;
    }
    // What the initial source and cache values leave settable.
    UpdateFeederOptionStates(s);
    return SANE_STATUS_GOOD;
}

void FreeSANEOptions(Qorvane_Scanner* s)
{
    for (int option = 0; option < NUM_OPTIONS; ++option) {
        if (s->opt[option].type != SANE_TYPE_STRING)
            continue;
        std::free(s->val[option].s);
        s->val[option].s = nullptr;
    }
}

SANE_Word AvailableMemoryMiB()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 1;
    const unsigned long long mib =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1048576;
    return mib > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<SANE_Word>(mib ? mib : 1);
}
