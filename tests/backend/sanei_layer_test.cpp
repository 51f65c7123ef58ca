// The support routines: option constraints and the debug level.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "backend/sanei/sanei_constrain.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// The option keeps the pointer, so the caller's range must outlive it. The size in bytes tells
// sanei_constrain_value how many words to go through.
SANE_Option_Descriptor RangeOption(const SANE_Range* range, int words)
{
    SANE_Option_Descriptor opt{};
    opt.type = SANE_TYPE_INT;
    opt.size = words * static_cast<int>(sizeof(SANE_Word));
    opt.constraint_type = SANE_CONSTRAINT_RANGE;
    opt.constraint.range = range;
    return opt;
}

struct RangeCase {
    SANE_Word in;
    SANE_Word out;
};

TEST(ConstrainValue, RangeClampsAndRoundsToTheStepFromTheMinimum)
{
    // The step of 10 counts from the minimum, so the grid is 10, 20 and so on to 90. 14 lies 4
    // above a grid point and falls back to 10, while 15 is half a step and goes up to 20.
    const SANE_Range range{10, 95, 10};
    const SANE_Option_Descriptor opt = RangeOption(&range, 1);
    // The maximum 95 lies off the grid: it is kept, and what rounds beyond it goes to it.
    const RangeCase cases[] = {{10, 10}, {5, 10},    {14, 10}, {15, 20}, {96, 95},
                               {95, 95}, {1000, 95}, {94, 90}, {-7, 10}, {50, 50}};
    for (const RangeCase& c : cases) {
        SANE_Word value = c.in;
        SANE_Word info = 0;
        EXPECT_EQ(sanei_constrain_value(&opt, &value, &info), SANE_STATUS_GOOD);
        EXPECT_EQ(value, c.out) << "in " << c.in;
        EXPECT_EQ(info, c.in == c.out ? 0 : SANE_INFO_INEXACT) << "in " << c.in;
    }
}

TEST(ConstrainValue, RangeAppliesToEveryWordOfAnArray)
{
    // A step of 0 means no grid, so the words are only clamped: -1 becomes 0 and 300 becomes 255.
    // One info word answers for the whole array.
    const SANE_Range range{0, 255, 0};
    const SANE_Option_Descriptor opt = RangeOption(&range, 4);
    SANE_Word table[4] = {-1, 0, 255, 300};
    SANE_Word info = 0;
    EXPECT_EQ(sanei_constrain_value(&opt, table, &info), SANE_STATUS_GOOD);
    EXPECT_EQ(std::vector<SANE_Word>(table, table + 4), (std::vector<SANE_Word>{0, 0, 255, 255}));
    EXPECT_EQ(info, SANE_INFO_INEXACT);
}

TEST(ConstrainValue, StringListTakesExactEntryTextForCaseAndUniquePrefix)
{
    // "Color" is both an entry and the beginning of "Colorful": the whole entry wins for "color",
    // while "Colo" begins two entries and is refused. The empty string begins all four and is
    // refused too.
    const SANE_String_Const list[] = {"Lineart", "Gray", "Color", "Colorful", nullptr};
    SANE_Option_Descriptor opt{};
    opt.type = SANE_TYPE_STRING;
    // The longest entry, "Colorful", takes 8 characters and its terminator, so a match can be
    // written back in place.
    opt.size = 9;
    opt.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    opt.constraint.string_list = list;
    struct Case {
        const char* in;
        SANE_Status status;
        const char* out;
    } cases[] = {{"gray", SANE_STATUS_GOOD, "Gray"},     {"LINE", SANE_STATUS_GOOD, "Lineart"},
                 {"color", SANE_STATUS_GOOD, "Color"},   {"Colo", SANE_STATUS_INVAL, "Colo"},
                 {"Blue", SANE_STATUS_INVAL, "Blue"},    {"", SANE_STATUS_INVAL, ""}};
    for (const Case& c : cases) {
        char value[9] = {};
        std::strcpy(value, c.in);
        SANE_Word info = 0;
        EXPECT_EQ(sanei_constrain_value(&opt, value, &info), c.status) << c.in;
        EXPECT_STREQ(value, c.out);
        EXPECT_EQ(info, 0);
    }
    // With no terminator inside the option's 9 bytes the text must be refused, not read on past
    // the array.
    char unterminated[9];
    std::memset(unterminated, 'G', sizeof unterminated);
    EXPECT_EQ(sanei_constrain_value(&opt, unterminated, nullptr), SANE_STATUS_INVAL);
}

TEST(ConstrainValue, BooleanMustBeZeroOrOne)
{
    SANE_Option_Descriptor opt{};
    opt.type = SANE_TYPE_BOOL;
    opt.size = sizeof(SANE_Word);
    for (SANE_Word b : {0, 1}) {
        EXPECT_EQ(sanei_constrain_value(&opt, &b, nullptr), SANE_STATUS_GOOD);
    }
    for (SANE_Word b : {2, -1}) {
        EXPECT_EQ(sanei_constrain_value(&opt, &b, nullptr), SANE_STATUS_INVAL);
    }
}

TEST(DebugLevel, ReadFromTheBackendsVariable)
{
    struct Case {
        const char* value;
        int level;
    } cases[] = {{nullptr, 0}, {"3", 3}, {"256", 256}, {"abc", 0}, {"", 0}, {"-4", 0}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("SANE_DEBUG_PELVOX_ADV", c.value, 1);
        else
            unsetenv("SANE_DEBUG_PELVOX_ADV");
        // Starts at a value no case expects, so a level left unwritten fails the cases that expect
        // 0.
        int level = 99;
        sanei_init_debug("pelvox_adv", &level);
        EXPECT_EQ(level, c.level) << (c.value ? c.value : "unset");
    }
    unsetenv("SANE_DEBUG_PELVOX_ADV");
}

TEST(DebugLevel, MessagesAboveTheLevelAreDropped)
{
    sanei_debug_pelvox_adv = 2;
    testing::internal::CaptureStderr();
    DBG(2, "shown %d\n", 1);
    DBG(3, "hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[pelvox_adv] shown 1\n");
    sanei_debug_pelvox_adv = 0;
}

// A front end that closed its stderr before sane_init may open its page file on
// descriptor 2: the messages must not land in it.
TEST(DebugLevel, AStderrClosedAtTheStartIsNeverWritten)
{
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    // Frees descriptor 2, the lowest free one while 0 and 1 are open, so mkstemp below gets it.
    close(STDERR_FILENO);
    setenv("SANE_DEBUG_PELVOX_ADV", "3", 1);
    // Must run before mkstemp: afterwards descriptor 2 is open again and looks like a usable
    // stderr.
    sanei_init_debug("pelvox_adv", &sanei_debug_pelvox_adv);
    char page[] = "/tmp/sanei_page_XXXXXX";
    const int fd = mkstemp(page);
    DBG(1, "a message\n");
    struct stat st;
    // Kept for later instead of asserted here, since a failed ASSERT would return with stderr
    // still closed.
    const bool sized = fd >= 0 && fstat(fd, &st) == 0;
    if (fd >= 0)
        close(fd);
    unlink(page);
    dup2(saved, STDERR_FILENO);
    close(saved);
    unsetenv("SANE_DEBUG_PELVOX_ADV");
    sanei_init_debug("pelvox_adv", &sanei_debug_pelvox_adv);
    // Without the file on descriptor 2 the size check below would prove nothing.
    ASSERT_EQ(fd, STDERR_FILENO);
    ASSERT_TRUE(sized);
    EXPECT_EQ(st.st_size, 0);
}

}  // namespace
