// The turns of a merged two-side page for each OutImage.Rotate, with and without a
// turn per side, the rear's base turn, and the flips of a vertical merge.
#include <gtest/gtest.h>

#include "imagelib/exports/merge_rotation.h"

namespace {

// Checks, row by row, how MergeRotationOf turns the rotate, merge and autoCrop bytes and the two
// detected angles into one MergeRotation. A row lists the inputs first and then the whole expected
// result, so a changed rule shows up as the named rows it touches. The function is called with
// plain values only; no image or engine set-up is involved.
struct Case {
    const char* name;
    uint8_t rotate, merge, autoCrop;
    // An empty optional means no angle was detected for that side. With Rotate 2 a detected angle
    // comes back negated: 90 in gives -90 out.
    std::optional<int32_t> front, rear;
    MergeRotation want;  // deskew, get, sheet, front, rear, no-flip
};

TEST(MergeRotation, TableOfTurns)
{
    const std::optional<int32_t> none;
    // Angles are compared exactly, not modulo a full turn: 450 must stay 450, and -270 does not
    // pass for 90.
    const Case cases[] = {
        {"fixed 90 for the sheet", 3, 0x01, 0, none, none, {1, 1, 90, 0, 0, 0}},
        {"fixed 90 per side, rear based at 90", 3, 0x23, 0, none, none, {1, 1, 0, 90, 90, 0}},
        {"vertical merge flips both sides", 1, 0x81, 0, none, none, {1, 0, 0, 180, 180, 0}},
        {"rear based at 270", 1, 0x05, 0, none, none, {1, 0, 0, 0, 270, 0}},
        {"180 for the sheet", 5, 0x01, 0, none, none, {1, 1, 180, 0, 0, 0}},
        {"no deskew", 0, 0x03, 0, none, none, {0, 0, 0, 0, 90, 0}},
        {"Rotate 6", 6, 0x01, 0, none, none, {0, 0, 0, 0, 0, 0}},
        {"detected front for the sheet", 2, 0x01, 0, 90, 180, {1, 1, -90, 0, 0, 0}},
        {"failed detection as Rotate 1", 2, 0x03, 0, none, none, {1, 0, 0, 0, 90, 0}},
        {"per side, rear detected", 2, 0x23, 0, none, 270, {1, 1, 0, 0, -270, 0}},
        {"per side, front detected, rear keeps its base", 2, 0x23, 0, 180, none, {1, 1, 0, -180, 90, 0}},
        {"vertical, front not flipped, sheet turn flips", 4, 0xC1, 0, none, none, {1, 1, 450, 0, 0, 1}},
        {"vertical, per side, plain engine", 5, 0xA1, 0x10, none, none, {1, 1, 180, 180, 0, 1}},
        {"vertical, per side, carrier sheets", 5, 0xA1, 0, none, none, {1, 1, 0, 180, 0, 1}},
        {"vertical without turn", 1, 0xC1, 0, none, none, {1, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MergeRotation r = MergeRotationOf(c.rotate, c.merge, c.autoCrop, c.front, c.rear);
        EXPECT_EQ(r.doDeskew, c.want.doDeskew);
        EXPECT_EQ(r.getRotateAngle, c.want.getRotateAngle);
        EXPECT_EQ(r.rotateAngle, c.want.rotateAngle);
        EXPECT_EQ(r.frontRotateAngle, c.want.frontRotateAngle);
        EXPECT_EQ(r.rearRotateAngle, c.want.rearRotateAngle);
        EXPECT_EQ(r.frontVerticalNoFlip, c.want.frontVerticalNoFlip);
    }
}

}  // namespace
