// The option table (see option_table.h).
#include "backend/option_table.h"

#include <cstring>

SANE_Status InitSANEOptions(Qorvane_Scanner* s)
{
    // Has to come before the fill below: every option not set there stays all zero.
    std::memset(s->opt, 0, sizeof s->opt);
    std::memset(s->val, 0, sizeof s->val);
    SANE_Option_Descriptor& count = s->opt[OPT_NUM_OPTS];
    count.name = "";
    count.title = "Number of options";
    count.desc = "";
    count.type = SANE_TYPE_INT;
    count.unit = SANE_UNIT_NONE;
    count.size = sizeof(SANE_Word);
    count.cap = SANE_CAP_SOFT_DETECT;
    count.constraint_type = SANE_CONSTRAINT_NONE;
    // The count includes this option itself, so 1 means that no other is offered.
    s->val[OPT_NUM_OPTS].w = 1;
    return SANE_STATUS_GOOD;
}

// InitSANEOptions allocates nothing, so there is nothing to release.
void FreeSANEOptions(Qorvane_Scanner* s)
{
    (void)s;
}
