// What the SANE standard asks of a backend's options and I/O calls, checked through the
// SANE API against an emulated scanner. The option loop knows no option by name, so an
// option added later is held to the same rules.
#include <gtest/gtest.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/options/option_table.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/emulated_backend.h"
#include "tests/backend/option_rules.h"
#include "tests/backend/scan_settings.h"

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

// The list entry a string set names: the entry equal to it ignoring case, else the one
// entry it begins ignoring case; null when none or several do.
const std::string* NamedEntry(const std::vector<std::string>& list, const std::string& given)
{
    const std::string* named = nullptr;
    int beginning = 0;
    for (const std::string& e : list) {
        if (strcasecmp(e.c_str(), given.c_str()) == 0)
            return &e;
        if (!given.empty() && strncasecmp(e.c_str(), given.c_str(), given.size()) == 0) {
            named = &e;
            ++beginning;
        }
    }
    return beginning == 1 ? named : nullptr;
}

enum class Case { Same, Upper, Lower };

std::string WithCase(std::string text, Case wanted)
{
    for (char& c : text) {
        const int u = static_cast<unsigned char>(c);
        c = static_cast<char>(wanted == Case::Upper ? toupper(u) : wanted == Case::Lower ? tolower(u) : u);
    }
    return text;
}

// Every string a front end may set a string option to: each list entry (the value it holds,
// for an option without a list), each of its beginnings, in its own case, upper and lower
// case, handed in a heap block of the string's own size (the SANE standard lets it be
// shorter than the option), so that a write past it stops the run. A list option takes the
// entry the string names, one without a list the string itself; neither writes past the
// caller's string.
TEST_F(SaneRules, StringsOfAnyLengthSetTheValueTheyName)
{
    ASSERT_EQ(OpenFirst(kOneSheet), SANE_STATUS_GOOD);
    SANE_Int count = 0;
    ASSERT_EQ(Control(0, SANE_ACTION_GET_VALUE, &count), SANE_STATUS_GOOD);
    int stringOptions = 0;
    for (int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(handle_, i);
        ASSERT_NE(d, nullptr);
        if (d->type != SANE_TYPE_STRING)
            continue;
        ++stringOptions;
        SCOPED_TRACE(d->name);
        const bool settable = SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
        const bool listed = d->constraint_type == SANE_CONSTRAINT_STRING_LIST;
        const size_t size = static_cast<size_t>(d->size);
        std::vector<std::string> list;
        if (listed) {
            for (const SANE_String_Const* e = d->constraint.string_list; *e; ++e)
                list.emplace_back(*e);
        } else {
            std::vector<char> held(size + 1, '\0');
            ASSERT_EQ(Control(i, SANE_ACTION_GET_VALUE, held.data()), SANE_STATUS_GOOD);
            list.emplace_back(held.data());
        }
        for (const std::string& entry : list) {
            for (size_t length = 0; length <= entry.size(); ++length) {
                for (Case change : {Case::Same, Case::Upper, Case::Lower}) {
                    const std::string given = WithCase(entry.substr(0, length), change);
                    SCOPED_TRACE("\"" + given + "\"");
                    std::unique_ptr<char[]> block(new char[given.size() + 1]);
                    std::memcpy(block.get(), given.c_str(), given.size() + 1);
                    const std::string* named = listed ? NamedEntry(list, given) : &given;
                    const SANE_Status st = Control(i, SANE_ACTION_SET_VALUE, block.get());
                    EXPECT_EQ(strcasecmp(block.get(), given.c_str()), 0) << "the caller's string became " << block.get();
                    if (!settable || !named) {
                        EXPECT_EQ(st, SANE_STATUS_INVAL);
                        continue;
                    }
                    ASSERT_EQ(st, SANE_STATUS_GOOD);
                    std::vector<char> now(size + 1, '\0');
                    ASSERT_EQ(Control(i, SANE_ACTION_GET_VALUE, now.data()), SANE_STATUS_GOOD);
                    EXPECT_STREQ(now.data(), named->c_str());
                }
            }
        }
    }
    EXPECT_GT(stringOptions, 0);
}

// A page read in every shape of read length a front end may ask for, each with reads of no
// bytes inside the page: the bytes handed out are the page's, in order and whole, and the
// end of file comes only once the page is handed out, and keeps coming.
TEST_F(SaneRules, EveryReadLengthHandsOutThePageWhole)
{
    constexpr int kPageBytes = -1;  // stands for the page's size
    constexpr int kPastPage = -2;   // one byte more
    constexpr int kThreePages = -3;
    struct Reads {
        const char* name;
        std::vector<int> cycle;  // lengths asked, in turn
    };
    const std::vector<Reads> shapes = {
        {"no bytes then the page", {0, kPageBytes}},
        {"one byte at a time", {0, 1}},
        {"odd lengths", {7, 0, 4093, 0}},
        {"the page at once", {kPageBytes}},
        {"more than the page", {kPastPage}},
        {"no bytes then three pages", {0, kThreePages}},
    };
    const std::string profile = "device serial=PVXREADS-1 bus=1 address=5\n"
                                "sheets count=" + std::to_string(shapes.size()) +
                                " sides=simplex front=pattern salt=5\n";
    const auto settings = [&] { SetScanSettings(handle_, "Gray", "ADF Front", 150, 30, 20); };

    // The pages read in blocks of one size.
    ASSERT_EQ(OpenFirst(profile), SANE_STATUS_GOOD);
    settings();
    std::vector<std::vector<SANE_Byte>> pages;
    for (size_t k = 0; k < shapes.size(); ++k) {
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        pages.emplace_back();
        ASSERT_EQ(ReadPage(&pages.back()), SANE_STATUS_EOF);
        ASSERT_FALSE(pages.back().empty());
    }
    sane_pelvox_adv_close(handle_);
    handle_ = nullptr;

    // The same sheets again, each page in one shape.
    ASSERT_EQ(OpenFirst(profile), SANE_STATUS_GOOD);
    settings();
    for (size_t k = 0; k < shapes.size(); ++k) {
        SCOPED_TRACE(shapes[k].name);
        ASSERT_EQ(sane_pelvox_adv_start(handle_), SANE_STATUS_GOOD);
        const int pageBytes = static_cast<int>(pages[k].size());
        const auto asked = [&](int length) {
            return length == kPageBytes ? pageBytes
                 : length == kPastPage  ? pageBytes + 1
                 : length == kThreePages ? 3 * pageBytes
                                         : length;
        };
        std::vector<SANE_Byte> got;
        SANE_Status st = SANE_STATUS_GOOD;
        for (size_t call = 0; st == SANE_STATUS_GOOD; ++call) {
            const int max = asked(shapes[k].cycle[call % shapes[k].cycle.size()]);
            std::vector<SANE_Byte> block(static_cast<size_t>(max) + 1);
            SANE_Int length = -1;
            st = sane_pelvox_adv_read(handle_, block.data(), max, &length);
            ASSERT_TRUE(st == SANE_STATUS_GOOD || st == SANE_STATUS_EOF) << "read " << call << ": " << st;
            ASSERT_GE(length, 0);
            ASSERT_LE(length, max);
            got.insert(got.end(), block.begin(), block.begin() + length);
            if (st == SANE_STATUS_EOF) {
                EXPECT_EQ(got.size(), pages[k].size()) << "end of file after " << got.size() << " bytes";
            }
        }
        EXPECT_TRUE(got == pages[k]) << "the bytes handed out differ from the page";
        for (int max : {0, 1, pageBytes}) {
            std::vector<SANE_Byte> block(static_cast<size_t>(max) + 1);
            SANE_Int length = -1;
            EXPECT_EQ(sane_pelvox_adv_read(handle_, block.data(), max, &length), SANE_STATUS_EOF) << max;
            EXPECT_EQ(length, 0);
        }
    }
}

}  // namespace
