// The kit's run-based component labelling, checked against scipy and on a reused context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagelib/utilkit/kit_labelling.h"

namespace {

struct Context {
    ikLabelContext c{};
    ~Context() { ikFreeLabelContext(&c); }
};

std::vector<uint8_t> Image(const std::vector<std::string>& rows)
{
    std::vector<uint8_t> image;
    for (const std::string& r : rows)
        for (char ch : r) image.push_back(ch == '.' ? 0x10 : 0x11);  // only bit 0 counts
    return image;
}

// scipy.ndimage.label(img, structure=np.ones((3, 3))) of the foreground and of its
// complement: letters give the components in scipy's order, which is also the order in
// which each component's first run is met.
const std::vector<std::string> kForeground = {
    "a..a....bbbbbb..", "a..a...b......b.", "a..a...b.bbb..b.", "aaaa...b.b.b..b.",
    "........b.bb.b..", ".c.c.....b..b...", "..c...........dd", ".c.c..eeee...d..",
    "......e..e..d..f", "gg....eeee.d...f"};
const std::vector<std::string> kBackground = {
    ".aa.bbbb......bb", ".aa.bbb.bbbbbb.b", ".aa.bbb.b...bb.b", "....bbb.b.b.bb.b",
    "bbbbbbbb.b..b.bb", "b.b.bbbbb.bb.bbb", "bb.bbbbbbbbbbb..", "b.b.bb....bbb.bb",
    "bbbbbb.cc.bb.bb.", "..bbbb....b.bbb."};
// scipy's ndimage.sum and find_objects per component: pixels, left, top, width, height.
const std::vector<std::vector<int>> kForegroundStats = {
    {10, 0, 0, 4, 4}, {23, 7, 0, 8, 6}, {5, 1, 5, 3, 3}, {5, 11, 6, 5, 4},
    {10, 6, 7, 4, 3}, {2, 15, 8, 1, 2}, {2, 0, 9, 2, 1}};
const std::vector<std::vector<int>> kBackgroundStats = {{6, 1, 0, 2, 3}, {95, 0, 0, 16, 10}, {2, 7, 8, 2, 1}};

TEST(ComponentLabelling, MatchesScipy)
{
    const std::vector<uint8_t> image = Image(kForeground);
    const int w = 16, h = 10;
    for (int flags : {kIkLabelForeground, 0x10000000, 0x40000000, kIkLabelForeground | kIkLabelBackground}) {
        SCOPED_TRACE(::testing::Message() << std::hex << flags);
        const bool fore = flags & kIkLabelForeground, back = flags & kIkLabelBackground;
        Context ctx;
        ASSERT_EQ(ikLabelComponents(image.data(), w, h, flags, 0x01, &ctx.c), 0);
        struct Kind {
            bool on;
            const ikComponent* records;
            int count;
            const std::vector<std::string>& truth;
            const std::vector<std::vector<int>>& stats;
        } kinds[] = {{fore, ctx.c.foreground, ctx.c.foregroundCount, kForeground, kForegroundStats},
                     {back, ctx.c.background, ctx.c.backgroundCount, kBackground, kBackgroundStats}};
        for (const Kind& k : kinds) {
            if (!k.on) {
                EXPECT_EQ(k.count, 0);
                continue;
            }
            ASSERT_EQ(k.count, int(k.stats.size()));
            for (int i = 0; i < k.count; ++i) {
                const ikComponent& r = k.records[i];
                EXPECT_EQ((std::vector<int>{r.pixelCount, r.left, r.top, r.width, r.height}), k.stats[i]) << i;
                const bool backLabel = uint32_t(r.label) >= 0x50000000u;
                EXPECT_EQ(backLabel, &k == &kinds[1]) << i;
            }
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const char t = k.truth[y][x];
                    if (t != '.') {
                        EXPECT_EQ(ctx.c.labelMap[y * w + x], k.records[t - 'a'].label) << x << "," << y;
                    }
                }
        }
        // A kind that is not labelled leaves its pixels at 0 in the map.
        for (int i = 0; i < w * h; ++i)
            if (!(image[i] & 1) ? !back : !fore) {
                EXPECT_EQ(ctx.c.labelMap[i], 0) << i;
            }
    }
    // The U is met as two runs in row 0 and keeps the left column's label.
    Context ctx;
    ASSERT_EQ(ikLabelComponents(image.data(), w, h, kIkLabelForeground, 0x01, &ctx.c), 0);
    EXPECT_EQ(ctx.c.foreground[0].label, 1);
}

TEST(ComponentLabelling, ReusedContext)
{
    Context ctx;
    // 2049 single pixels outgrow the first 2048 records.
    std::vector<uint8_t> dots(4097, 0);
    for (size_t x = 0; x < dots.size(); x += 2) dots[x] = 1;
    ASSERT_EQ(ikLabelComponents(dots.data(), 4097, 1, kIkLabelForeground, 1, &ctx.c), 0);
    EXPECT_EQ(ctx.c.foregroundCount, 2049);
    EXPECT_EQ(ctx.c.foregroundCapacity, 4096);
    EXPECT_EQ(ctx.c.foreground[2048].label, 2049);

    // A full image leaves foreground labels everywhere; the next image is labelled as if
    // the map were new, so its two separate pixels stay two components.
    const std::vector<uint8_t> full(16, 1);
    ASSERT_EQ(ikLabelComponents(full.data(), 4, 4, kIkLabelForeground, 1, &ctx.c), 0);
    ASSERT_EQ(ctx.c.foregroundCount, 1);
    const std::vector<uint8_t> two = Image({"#...", "..#.", "....", "...."});
    ASSERT_EQ(ikLabelComponents(two.data(), 4, 4, kIkLabelForeground, 1, &ctx.c), 0);
    EXPECT_EQ(ctx.c.foregroundCount, 2);
    EXPECT_EQ((std::vector<int32_t>(ctx.c.labelMap, ctx.c.labelMap + 8)),
              (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 2, 0}));
    EXPECT_EQ(ctx.c.mapWidth, 4097);  // the first map still serves
    EXPECT_EQ(ctx.c.mapHeight, 1);
    EXPECT_EQ(ctx.c.foregroundCapacity, 4096);

    ASSERT_EQ(ikLabelComponents(two.data(), 4, 4, 0, 1, &ctx.c), 0);  // nothing asked for
    EXPECT_EQ(ctx.c.foregroundCount + ctx.c.backgroundCount, 0);
    EXPECT_EQ(ikLabelComponents(two.data(), 0, 4, 1, 1, &ctx.c), -4003);

    EXPECT_EQ(ikFreeLabelContext(&ctx.c), 0);
    const ikLabelContext zero{};
    EXPECT_EQ(std::memcmp(&ctx.c, &zero, sizeof zero), 0);
    EXPECT_EQ(ikFreeLabelContext(&ctx.c), 0);
}

}  // namespace
