// The older blank-page entry keeps its settings and document area between calls; each test
// starts from the values at load.
#pragma once

#include <gtest/gtest.h>

#include "imagelib/blankpage/older_blank_page.h"
#include "imagelib/blankpage/older_blank_state.h"

class OlderBlankTest : public ::testing::Test {
protected:
    void SetUp() override { OlderBlank() = OlderBlankState{}; }
    void TearDown() override { OlderBlank() = OlderBlankState{}; }

    static void Area(uint64_t istr, uint64_t iend, uint64_t jstr, uint64_t jend)
    {
        OlderBlankState& s = OlderBlank();
        s.istr = istr;
        s.iend = iend;
        s.jstr = jstr;
        s.jend = jend;
    }
    static void ExpectArea(uint64_t istr, uint64_t iend, uint64_t jstr, uint64_t jend)
    {
        const OlderBlankState& s = OlderBlank();
        EXPECT_EQ(s.istr, istr);
        EXPECT_EQ(s.iend, iend);
        EXPECT_EQ(s.jstr, jstr);
        EXPECT_EQ(s.jend, jend);
    }
};
