// What the SANE standard asks of a backend's options and I/O calls, checked through the
// SANE API against an emulated scanner. The option loop knows no option by name, so an
// option added later is held to the same rules.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "backend/options/option_table.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/option_rules.h"

namespace {

constexpr SANE_Int kKnownInfo = SANE_INFO_INEXACT | SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;

const char kOneSheet[] =
    "device serial=PVXRULES-1 bus=1 address=5\n"
    "sheets count=1 sides=simplex front=pattern salt=3\n";

// Lower-case letters, digits and dashes, starting with a letter.
bool WellFormedName(const char* name)
{
    if (!name || !(name[0] >= 'a' && name[0] <= 'z'))
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || *c == '-'))
            return false;
    return true;
}

// Another value the option accepts, or nothing when it has only the one.
std::vector<SANE_Word> OtherValue(const SANE_Option_Descriptor& d, std::vector<SANE_Word> v)
{
    char* text = reinterpret_cast<char*>(v.data());
    if (d.type == SANE_TYPE_STRING) {
        if (d.constraint_type != SANE_CONSTRAINT_STRING_LIST) {
            std::strcpy(text, std::strcmp(text, "x") ? "x" : "y");
            return v;
        }
        for (const SANE_String_Const* e = d.constraint.string_list; *e; ++e) {
            if (std::strcmp(*e, text) != 0) {
                std::strcpy(text, *e);
                return v;
            }
        }
        return {};
    }
    if (d.type == SANE_TYPE_BOOL) {
        v[0] = !v[0];
        return v;
    }
    if (d.constraint_type != SANE_CONSTRAINT_RANGE) {
        v[0] += 1;
        return v;
    }
    const SANE_Range& r = *d.constraint.range;
    if (r.min == r.max)
        return {};
    v[0] = v[0] == r.min ? r.max : r.min;
    return v;
}

bool SameValue(const SANE_Option_Descriptor& d, const std::vector<SANE_Word>& a,
               const std::vector<SANE_Word>& b)
{
    if (d.type == SANE_TYPE_STRING)
        return std::strcmp(reinterpret_cast<const char*>(a.data()),
                           reinterpret_cast<const char*>(b.data())) == 0;
    return a == b;
}

class SaneRules : public EmulatedBackend {
protected:
    SANE_Status Control(int option, SANE_Action action, void* value, SANE_Int* info = nullptr)
    {
        return sane_pelvox_adv_control_option(handle_, option, action, value, info);
    }
};

TEST_F(SaneRules, EveryOptionFollowsTheStandard)
{
    ASSERT_EQ(OpenFirst(kOneSheet), SANE_STATUS_GOOD);

    // Option 0 is the read-only count of options.
    const SANE_Option_Descriptor* first = sane_pelvox_adv_get_option_descriptor(handle_, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->type, SANE_TYPE_INT);
    EXPECT_EQ(first->size, static_cast<SANE_Int>(sizeof(SANE_Word)));
    EXPECT_FALSE(first->cap & SANE_CAP_SOFT_SELECT);
    SANE_Int count = 0;
    ASSERT_EQ(Control(0, SANE_ACTION_GET_VALUE, &count), SANE_STATUS_GOOD);
    ASSERT_GT(count, 1);
    EXPECT_EQ(sane_pelvox_adv_get_option_descriptor(handle_, count), nullptr);
    EXPECT_EQ(sane_pelvox_adv_get_option_descriptor(handle_, -1), nullptr);

    std::set<std::string> names;
    for (int i = 1; i < count; ++i) {
        // A set may change other descriptors: read each one afresh.
        const SANE_Option_Descriptor* p = sane_pelvox_adv_get_option_descriptor(handle_, i);
        ASSERT_NE(p, nullptr) << i;
        const SANE_Option_Descriptor& d = *p;
        SCOPED_TRACE(std::to_string(i) + " " + (d.name ? d.name : "(group)"));
        ExpectConsistentDescriptor(d);
        if (d.type == SANE_TYPE_GROUP)
            continue;
        EXPECT_TRUE(WellFormedName(d.name));
        EXPECT_TRUE(names.insert(d.name ? d.name : "").second) << "name used twice";

        std::vector<SANE_Word> value(d.size / sizeof(SANE_Word) + 1, 0);
        void* buffer = HasValue(d) ? value.data() : nullptr;
        if (!SANE_OPTION_IS_ACTIVE(d.cap)) {
            EXPECT_EQ(Control(i, SANE_ACTION_GET_VALUE, value.data()), SANE_STATUS_INVAL);
            EXPECT_EQ(Control(i, SANE_ACTION_SET_VALUE, value.data()), SANE_STATUS_INVAL);
            continue;
        }
        const SANE_Status autoWanted =
            (d.cap & SANE_CAP_AUTOMATIC) ? SANE_STATUS_GOOD : SANE_STATUS_INVAL;
        EXPECT_EQ(Control(i, SANE_ACTION_SET_AUTO, nullptr), autoWanted);
        if (!buffer)
            continue;  // a button acts when set; pressing it is no rule check
        ASSERT_EQ(Control(i, SANE_ACTION_GET_VALUE, buffer), SANE_STATUS_GOOD);
        ExpectValueWithinConstraint(d, value);

        // Setting the value just read: accepted exactly when the option is settable.
        const std::vector<SANE_Word> before = value;
        SANE_Int info = -1;
        const SANE_Status set = Control(i, SANE_ACTION_SET_VALUE, buffer, &info);
        if (SANE_OPTION_IS_SETTABLE(d.cap)) {
            EXPECT_EQ(set, SANE_STATUS_GOOD);
            EXPECT_EQ(info & ~kKnownInfo, 0) << "unknown info bits " << info;
            EXPECT_FALSE(info & SANE_INFO_INEXACT) << "its own value counted inexact";
            // A set that succeeds takes effect: another value reads back, then the first.
            std::vector<SANE_Word> other = OtherValue(d, before);
            if (other.empty())
                continue;
            ASSERT_EQ(Control(i, SANE_ACTION_SET_VALUE, other.data()), SANE_STATUS_GOOD);
            std::vector<SANE_Word> after(value.size(), 0);
            ASSERT_EQ(Control(i, SANE_ACTION_GET_VALUE, after.data()), SANE_STATUS_GOOD);
            EXPECT_TRUE(SameValue(d, after, other)) << "a set that changed nothing";
            value = before;
            EXPECT_EQ(Control(i, SANE_ACTION_SET_VALUE, value.data()), SANE_STATUS_GOOD);
        } else {
            EXPECT_EQ(set, SANE_STATUS_INVAL);
            std::vector<SANE_Word> after(value.size(), 0);
            ASSERT_EQ(Control(i, SANE_ACTION_GET_VALUE, after.data()), SANE_STATUS_GOOD);
            EXPECT_TRUE(SameValue(d, after, before));
        }
    }
}

TEST_F(SaneRules, ReadsBlockAndHaveNoSelectDescriptor)
{
    ASSERT_EQ(OpenFirst(kOneSheet), SANE_STATUS_GOOD);
    SetString(OPT_SOURCE, "ADF Front");
    SetString(OPT_MODE, "Gray");
    SetWord(OPT_RESOLUTION, 200);
    SetWord(OPT_BR_X, SANE_FIX(30));
    SetWord(OPT_BR_Y, SANE_FIX(20));
    // No acquisition is pending before the start.
    EXPECT_EQ(sane_pelvox_adv_set_io_mode(handle_, SANE_FALSE), SANE_STATUS_INVAL);

    ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
    EXPECT_EQ(sane_pelvox_adv_set_io_mode(handle_, SANE_FALSE), SANE_STATUS_GOOD);
    EXPECT_EQ(sane_pelvox_adv_set_io_mode(handle_, SANE_TRUE), SANE_STATUS_UNSUPPORTED);
    SANE_Int fd = -1;
    EXPECT_EQ(sane_pelvox_adv_get_select_fd(handle_, &fd), SANE_STATUS_UNSUPPORTED);

    // The page still reads whole in blocking mode.
    SANE_Parameters params{};
    ASSERT_EQ(sane_pelvox_adv_get_parameters(handle_, &params), SANE_STATUS_GOOD);
    std::vector<SANE_Byte> buffer(4096);
    long total = 0;
    SANE_Int length = 0;
    SANE_Status st;
    while ((st = sane_pelvox_adv_read(handle_, buffer.data(), buffer.size(), &length)) ==
           SANE_STATUS_GOOD)
        total += length;
    EXPECT_EQ(st, SANE_STATUS_EOF);
    EXPECT_EQ(total, long{params.bytes_per_line} * params.lines);
    EXPECT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_NO_DOCS);
}

}  // namespace
