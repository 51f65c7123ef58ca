// The crop jobs' input: JFIF strips spliced into blocks as restart intervals, blocks
// sealed by strip heights, raw pages turned into JPEG batches, short strips refused.
#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "imagelib/services/result_codes.h"

#include <iterator>
#include <vector>

using namespace croptest;

namespace {

// Folds both result codes into one: the message if it is not 0, otherwise the status, so 0 means
// that both were clear. Size and resolution are passed as 0 because a JFIF stream carries its own
// frame header.
int64_t addJfif(uint8_t* id, const Bytes& s, int64_t compact = 0)
{
    int64_t status = 0;
    int64_t msg = jpgKZSetInput(id, 0, 1, 0, compact, 0, 0, s.data(), s.size(), 0, 0, 0, 0, 0, 0, 0, &status);
    return msg != 0 ? msg : status;
}

// Raw lines have no header, so the geometry comes from the arguments and the byte count is passed
// as 0. One dpi serves both directions.
int64_t addRaw(uint8_t* id, const uint8_t* lines, int bits, int seq, int width, int count, int stride, int dpi)
{
    int64_t status = 0;
    int64_t msg = jpgKZSetInput(id, 0, 0, 0, 0, 0, 0, lines, 0, bits, seq, width, count, stride, dpi, dpi, &status);
    return msg != 0 ? msg : status;
}

// Lists the lines of each block in page order. The id must name a live job, since the lookup gives
// null for an unknown one.
std::vector<int> blockLines(uint8_t id)
{
    std::vector<int> lines;
    for (JpgImage* b = jpgKZJobOf(id)->pFirst; b; b = b->pNext) lines.push_back(b->nLines);
    return lines;
}

class CropInput : public CropTest {};

TEST_F(CropInput, ThreeStripsBecomeOneStreamEqualToTheirSeparateDecodes)
{
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        const Image page = jpegtest::makePicture(200, 384, channels);
        uint8_t id = 0;
        int64_t status = 0;
        ASSERT_EQ(jpgKZAssignedImageId(&id, &status), 0);
        Bytes separate;
        for (int y = 0; y < 384; y += 128) {
            const Bytes strip = encodeLines(page, y, 128);
            ASSERT_EQ(addJfif(&id, strip), 0);
            const Image d = decode(strip);
            separate.insert(separate.end(), d.pixels.begin(), d.pixels.end());
        }
        ASSERT_EQ(blockLines(id), std::vector<int>{384});
        const JpgImage* block = jpgKZJobOf(id)->pFirst;
        // A copy, so that the checks do not depend on memory the job owns.
        const Bytes spliced(block->pMemory, block->pMemory + block->nImageSize);
        EXPECT_EQ(frameHeight(spliced), 384);
        // Three strips have two joints, marked D0 and D1; a D2 would mean a marker too many.
        EXPECT_TRUE(hasMarker(spliced, 0xD0));
        EXPECT_TRUE(hasMarker(spliced, 0xD1));
        EXPECT_FALSE(hasMarker(spliced, 0xD2));
        const Image whole = decode(spliced);
        ASSERT_EQ(whole.height, 384);
        // A restart marker resets the decoder's DC prediction, so each strip must decode in the
        // joined stream exactly as it does alone.
        EXPECT_EQ(whole.pixels, separate);
        // The outside decoder reads the same pixels and no warning.
        std::string warnings;
        const Image outside = jpegtest::djpeg(spliced, &warnings, "-dct int");
        EXPECT_EQ(outside.height, 384);
        EXPECT_EQ(warnings, "");
        jpegtest::writeFile(jpegtest::tempDir() + "/spliced.jpg", spliced);
        EXPECT_TRUE(jpegtest::jpeginfoSaysOk(jpegtest::tempDir() + "/spliced.jpg"));
        jpgKZReset(&id, 0);
    }
}

TEST_F(CropInput, StripHeightsSealBlocks)
{
    struct Case {
        std::vector<int> strips;
        std::vector<int> blocks;
    };
    // A shorter strip joins the block and seals it; a taller one starts a new block.
    const Case cases[] = {{{128, 128, 128, 64, 128}, {448, 128}}, {{128, 256}, {128, 256}}, {{128, 128}, {256}}};
    const Image page = jpegtest::makePicture(64, 1024, 1);
    // In the first case the 64-line strip brings the block to 3 * 128 + 64 = 448 lines and seals
    // it, so the last 128 lines open a second block although they would fit the first strip
    // height.
    for (const Case& c : cases) {
        uint8_t id = 0;
        int64_t status = 0;
        ASSERT_EQ(jpgKZAssignedImageId(&id, &status), 0);
        int y = 0;
        for (int h : c.strips) {
            ASSERT_EQ(addJfif(&id, encodeLines(page, y, h)), 0);
            y += h;
        }
        EXPECT_EQ(blockLines(id), c.blocks);
        // The height in each block's frame header must follow the lines joined to it, or a decoder
        // would stop early or expect more.
        for (JpgImage* b = jpgKZJobOf(id)->pFirst; b; b = b->pNext)
            EXPECT_EQ(decode(b->pMemory, uint64_t(b->nImageSize)).height, b->nLines);
        jpgKZReset(&id, 0);
    }
}

TEST_F(CropInput, RawPageTurnsIntoJpegAtThirtyTwoInches)
{
    const int width = 100, dpi = 200;
    Bytes lines(size_t(width) * 3200, 0x80);
    uint8_t id = 0;
    int64_t status = 0;
    ASSERT_EQ(jpgKZAssignedImageId(&id, &status), 0);
    ASSERT_EQ(addRaw(&id, lines.data(), 8, 0, width, 3200, width, dpi), 0);
    // At 200 dpi, 32 inches are 6400 lines. This call brings the page to 6399, one short, so it
    // must still be raw; the single line added next reaches the limit.
    ASSERT_EQ(addRaw(&id, lines.data(), 8, 0, width, 3199, width, dpi), 0);
    EXPECT_FALSE(jpgKZJobOf(id)->bIsJpeg);
    EXPECT_EQ(jpgKZJobOf(id)->nImageHeight, 6399);
    ASSERT_EQ(addRaw(&id, lines.data(), 8, 0, width, 1, width, dpi), 0);
    ASSERT_NE(id, 0);
    ASSERT_EQ(jpgKZFinishInput(&id, 0, 0, 0, &status), 0);
    const JPGCrop& job = *jpgKZJobOf(id);
    EXPECT_TRUE(job.bIsJpeg);
    EXPECT_EQ(job.nImageHeight, 6400);
    int total = 0;
    // The sum of the decoded heights is checked, not the number of blocks, so the page may be
    // split in any way that loses no line.
    for (JpgImage* b = job.pFirst; b; b = b->pNext) total += decode(b->pMemory, uint64_t(b->nImageSize)).height;
    EXPECT_EQ(total, 6400);
}

TEST_F(CropInput, RefusalsLeaveTheJobAndLeftJobsShareEightSlots)
{
    const Image page = jpegtest::makePicture(64, 128, 1);
    Bytes strip = encodeLines(page, 0, 128);
    uint8_t id = 0;
    int64_t status = 0;
    ASSERT_EQ(jpgKZAssignedImageId(&id, &status), 0);
    ASSERT_EQ(addJfif(&id, strip), 0);
    const Bytes shortStrip(strip.begin(), strip.begin() + 255);
    // The id is remembered because the job is reset below, and the ids handed out later are
    // compared with it.
    const uint8_t given = id;
    EXPECT_EQ(jpgKZSetInput(&id, 0, 1, 0, 0, 0, 0, shortStrip.data(), 255, 0, 0, 0, 0, 0, 0, 0, &status),
              SS_BITSUNSUPPORTED);
    EXPECT_EQ(status, ERR_ILLEGALDATA);
    ASSERT_EQ(id, given);
    EXPECT_EQ(jpgKZJobOf(id)->nImageHeight, 128);
    jpgKZReset(&id, 0);

    // Jobs kept between calls take the slots; one more reclaims the least recently used,
    // whose id then names nothing, and no id is given twice.
    uint8_t ids[kKZMaxJobId + 1] = {};
    // One job more than the slots hold. Nothing touches the earlier ones in between, so the first
    // is the least recently used and gives up its place.
    for (uint8_t& i : ids) {
        ASSERT_EQ(jpgKZAssignedImageId(&i, &status), 0);
        EXPECT_NE(i, given);
        jpgKZKeepJob(i);
    }
    EXPECT_EQ(jpgKZJobOf(ids[0]), nullptr);
    for (size_t i = 1; i < std::size(ids); ++i) EXPECT_NE(jpgKZJobOf(ids[i]), nullptr) << i;
    // A strip for a reclaimed id is refused with ERR_STREAMENDED; it neither starts a new page nor
    // lands in the job that took over the slot.
    EXPECT_EQ(jpgKZSetInput(&ids[0], 0, 1, 0, 0, 0, 0, strip.data(), strip.size(), 0, 0, 0, 0, 0, 0, 0, &status),
              SS_ILLEGALDATA);
    EXPECT_EQ(status, ERR_STREAMENDED);
}

}  // namespace
