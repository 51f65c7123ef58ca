// Whole sheet cycles at the libusb level: window, reserve, image reads with their end
// marks, release and media check, simplex and duplex in every transfer mode, raw and
// on-board JPEG.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <jpeglib.h>

#include "tests/emulator/emulator_control.h"
#include "tests/emulator/tests/usb_host.h"
#include "tests/pages/page_render.h"

using namespace pelvox::emulator::testing;
namespace pages = pelvox::pages;

namespace {

// No multiple of the 48, 60 or 64 bytes in a line or of the 192 in a unit, so reads end in the
// middle of lines and units and the stream has to carry on correctly from there.
constexpr uint32_t kTransfer = 1000;

// Asks for five bytes with 0xE8 and takes bit 0 of the last as paper in the feeder. An answer of
// another length counts as no paper.
bool PaperPresent(UsbHost& host)
{
    Command c = Cmd(0xE8);
    c[10] = 5;
    Exchange x = host.Run(c, 5);
    EXPECT_EQ(x.status, 0);
    return x.data.size() == 5 && (x.data[4] & 1);
}

// Done once per job. The 0xE6 with 0 that each sheet needs before its reads is left to the caller.
// A failed ASSERT here leaves only this function, and the test that called it runs on.
void StartJob(UsbHost& host, const std::vector<uint8_t>& window)
{
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 2), 0).status, 0);
    ASSERT_EQ(host.Run(WindowCmd(), 0, window).status, 0);
}

// One image read; appends its valid bytes (all of them, or those the end mark counts).
// Returns the sense code of a check condition, else 0.
uint16_t ReadBlock(UsbHost& host, uint32_t length, std::vector<uint8_t>& out, std::vector<uint8_t>* sense = nullptr,
                   bool keepAll = false)
{
    Exchange x = host.Run(ReadCmd(0x0000, length), length);
    EXPECT_EQ(x.rc, 0);
    if (x.status != 2) {
        out.insert(out.end(), x.data.begin(), x.data.end());
        return 0;
    }
    // The sense data describes the command just refused, so it is fetched before another command
    // is sent.
    std::vector<uint8_t> s = host.RequestSense();
    // Bytes 9 to 12 count the image bytes that are valid in this transfer, which still has its
    // full length.
    const uint32_t valid = Be32(&s[9]);
    // With keepAll the rest of the transfer is kept too. Mode 3 needs it for padding the count
    // leaves out, and mode 2 for the next sheet's first bytes. The caller then has to work out the
    // valid length itself.
    out.insert(out.end(), x.data.begin(), x.data.begin() + (keepAll ? length : valid));
    if (sense) *sense = s;
    return Be16(&s[7]);
}

// Splits an interleaved stream of `valid` image bytes as the host's de-multiplexer does:
// units per side, padding after a short last front unit in mode 3.
void Split(const std::vector<uint8_t>& stream, size_t valid, size_t unit, int mode, std::vector<uint8_t>& front,
           std::vector<uint8_t>& rear)
{
    // Both sides are equally long, so each gets half of the valid bytes.
    size_t n = valid / 2, p = 0;
    while (n > 0) {
        const size_t c = std::min<size_t>(unit, n);
        front.insert(front.end(), stream.begin() + p, stream.begin() + p + c);
        // With 1440 bytes a side and units of 192, seven units leave a last one of 96. Mode 3 then
        // has 96 bytes of padding before the rear's 96, so the stream must be longer than valid
        // says.
        p += c + (mode == 3 && c < unit ? unit - c : 0);
        rear.insert(rear.end(), stream.begin() + p, stream.begin() + p + c);
        p += c;
        n -= c;
    }
}

// Renders a side without the emulator, always at 300 dpi. Sheets count from 1, and side 0 is the
// front. The salt has to be the one in the profile.
std::vector<uint8_t> Expected(uint32_t pixels, uint32_t lines, uint32_t bpp, int sheet, int side, uint32_t salt = 0)
{
    pages::ContentChoice c;
    c.kind = pages::ContentKind::kPattern;
    c.salt = salt;
    return pages::RenderPage(c, pages::Geometry{pixels, lines, bpp, 300}, sheet, side);
}

TEST(EmulatorSimplex, FullSheetsEndByLengthAndTheFeederEmpties)
{
    UsbHost host("device\nsheets count=2 sides=simplex front=pattern salt=5\n");
    ASSERT_TRUE(host.opened());
    StartJob(host, Window(1, 0x010, 8, 64, 40));
    for (int sheet = 1; sheet <= 2; ++sheet) {
        ASSERT_TRUE(PaperPresent(host));
        ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
        std::vector<uint8_t> page;
        for (uint32_t left = 64 * 40; left > 0;) {
            // 2560 bytes are read as 1000, 1000 and 560. The last read ends exactly at the
            // window's end, so even that one returns no sense code.
            const uint32_t n = std::min(left, kTransfer);
            ASSERT_EQ(ReadBlock(host, n, page), 0) << "no end mark on a sheet of the window's length";
            left -= n;
        }
        EXPECT_EQ(page, Expected(64, 40, 8, sheet, 0, 5));
        EXPECT_EQ(page[64 * 3 + 2], pages::PatternSample(5, sheet, 0, 2, 3, 0));
        // Releasing the sheet makes way for the next, which the following round finds as paper
        // present.
        ASSERT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);
    }
    EXPECT_FALSE(PaperPresent(host));
    // Without paper the sheet can't be reserved: the command ends in a check condition, and its
    // sense code is 0x8003.
    EXPECT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 2);
    EXPECT_EQ(Be16(&host.RequestSense()[7]), 0x8003);
    EXPECT_EQ(host.Run(UnitCmd(0xE7, 2), 0).status, 0);
}

TEST(EmulatorSimplex, ShortSheetEndsWithEndOfPageAndItsValues)
{
    UsbHost host("device\nsheets count=1 sides=simplex length=30\n");
    ASSERT_TRUE(host.opened());
    // The window asks for 40 lines, but the sheet has only 30, so the end comes from the sheet and
    // needs a mark.
    StartJob(host, Window(1, 0x080, 24, 20, 40));
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> page, sense;
    uint16_t code = 0;
    while (code == 0) code = ReadBlock(host, kTransfer, page, &sense);
    EXPECT_EQ(code, 0x8004);
    // 30 lines of 60 bytes are 1800: one full read, then 800 valid bytes in the one that ends the
    // page.
    EXPECT_EQ(Be32(&sense[9]), 60u * 30 % kTransfer);
    EXPECT_EQ(Be32(&sense[23]), 30u);   // lines delivered
    EXPECT_EQ(Be32(&sense[33]), 60u);   // bytes per line
    EXPECT_EQ(Be32(&sense[37]), 0x80u); // colour
    EXPECT_EQ(page, Expected(20, 30, 24, 1, 0));
}

struct DuplexCase {
    int mode;
    const char* name;
};

class EmulatorDuplex : public ::testing::TestWithParam<DuplexCase> {};

// Front and rear of one short colour sheet as each transfer mode delivers them.
TEST_P(EmulatorDuplex, DeliversBothSidesInTheModesOrder)
{
    const int mode = GetParam().mode;
    // The sheet is shorter than the window, and its 30 lines are no multiple of the 4 in a unit.
    // The last unit therefore has 2 lines, which is where the interleaved modes differ.
    const uint32_t pixels = 16, lines = 40, sheetLines = 30, bpl = 48, unit = 4 * bpl;
    UsbHost host("device duplex_mode=" + std::to_string(mode) + " demux=4\nsheets count=1 length=30\n");
    ASSERT_TRUE(host.opened());
    StartJob(host, Window(4, 0x080, 24, pixels, lines));
    // The device reports its mode in byte 4 and its lines per unit in bytes 5 and 6. Both are
    // checked first, as the splitting below relies on them.
    Exchange b2 = host.Run(ReadCmd(0x00B2, 7), 7);
    ASSERT_EQ(b2.data[4], mode);
    ASSERT_EQ(Be16(&b2.data[5]), 4);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);

    std::vector<uint8_t> front, rear;
    if (mode >= 1 && mode <= 3) {
        std::vector<uint8_t> stream;
        size_t valid = 0;
        for (;;) {
            std::vector<uint8_t> s;
            const size_t before = stream.size();
            const uint16_t code = ReadBlock(host, kTransfer, stream, &s, true);
            // A read without a mark is valid in full. For this sheet the sum is 1000 + 1000 + 880
            // = 2880, two sides of 1440.
            if (code == 0) { valid += stream.size() - before; continue; }
            ASSERT_EQ(code, 0x8004);
            valid += Be32(&s[9]);
            break;
        }
        Split(stream, valid, unit, mode, front, rear);
    } else {
        bool frontDone = false, rearDone = false, toRear = false;
        while (!frontDone || !rearDone) {
            bool readRear;
            if (mode == 0 || mode == 7) {
                // Mode 0 keeps strictly to front, rear, front, rear. Mode 7 does so until one side
                // has ended and then reads only the other: frontDone is true when the rear is
                // left, and false when the front is.
                readRear = mode == 7 && (frontDone || rearDone) ? frontDone : toRear;
                toRear = !toRear;
            } else {
                // In modes 4, 5 and 6 the whole front comes before the first byte of the rear.
                readRear = frontDone;
            }
            const uint16_t code = ReadBlock(host, kTransfer, readRear ? rear : front);
            if (code == 0x8004) {
                (readRear ? rearDone : frontDone) = true;
            } else {
                ASSERT_EQ(code, 0);
            }
            // True only right after the read that ended the front, because from then on readRear
            // is true. The release is thus sent once, and the one after the comparisons belongs to
            // the rear.
            if (mode == 4 && frontDone && !rearDone && !readRear) {
                ASSERT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);  // mode 4 releases between the pages
            }
        }
    }
    // The pages must come out the same in all modes, since only the order of the transfers
    // differs.
    EXPECT_EQ(front, Expected(pixels, sheetLines, 24, 1, 0));
    EXPECT_EQ(rear, Expected(pixels, sheetLines, 24, 1, 1));
    ASSERT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);
    EXPECT_FALSE(PaperPresent(host));
}

INSTANTIATE_TEST_SUITE_P(Modes, EmulatorDuplex,
                         ::testing::Values(DuplexCase{0, "FrontThenRearPerRead"}, DuplexCase{1, "Interleaved"},
                                           DuplexCase{2, "InterleavedR2"}, DuplexCase{3, "InterleavedPadded"},
                                           DuplexCase{4, "PagesReleasedEach"}, DuplexCase{5, "PagesOneRelease"},
                                           DuplexCase{6, "EofDuplex"}, DuplexCase{7, "Alternating"}),
                         [](const auto& info) { return std::string(info.param.name); });

class EmulatorInterleavedPieces : public ::testing::TestWithParam<int> {};

// A sheet sent in pieces in one interleaved stream: each piece is interleaved on its own
// (its short last unit split as at a page's end) and ends with its end-of-file mark.
TEST_P(EmulatorInterleavedPieces, EachPieceIsInterleavedOnItsOwn)
{
    const int mode = GetParam();
    const uint32_t pixels = 16, sheetLines = 30, unit = 4 * 48;
    UsbHost host("device duplex_mode=" + std::to_string(mode) + " demux=4\nsheets count=1 length=30 eof_lines=7\n");
    ASSERT_TRUE(host.opened());
    StartJob(host, Window(4, 0x080, 24, pixels, 40));
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> front, rear;
    std::vector<uint16_t> ends;
    // Goes on as long as pieces end with 0x8022. The limit of 8 keeps a device that never ends the
    // page from holding up the test.
    while (ends.size() < 8 && (ends.empty() || ends.back() == 0x8022)) {
        std::vector<uint8_t> piece, sense;
        size_t valid = 0;
        uint16_t code = 0;
        while (code == 0) {
            const size_t before = piece.size();
            code = ReadBlock(host, kTransfer, piece, &sense, true);
            // A piece of 7 lines has 336 bytes a side, 672 in all, so its first read already
            // carries the mark and the count in the sense data gives its length.
            valid += code == 0 ? piece.size() - before : Be32(&sense[9]);
        }
        ends.push_back(code);
        // Split starts afresh for each piece: 336 bytes are a unit of 192 and a short one of 144.
        // Splitting the joined stream at every 192 bytes would mix the sides.
        Split(piece, valid, unit, mode, front, rear);
    }
    // 30 lines in pieces of 7 make four full pieces and one of 2 lines, which ends with the end of
    // the page instead.
    EXPECT_EQ(ends, (std::vector<uint16_t>{0x8022, 0x8022, 0x8022, 0x8022, 0x8004}));
    EXPECT_EQ(front, Expected(pixels, sheetLines, 24, 1, 0));
    EXPECT_EQ(rear, Expected(pixels, sheetLines, 24, 1, 1));
}

INSTANTIATE_TEST_SUITE_P(Modes, EmulatorInterleavedPieces, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

TEST(EmulatorDuplex, ModeTwoStartsTheNextSheetInTheEndingTransfer)
{
    const uint32_t bpl = 48, side = 30 * bpl;
    UsbHost host("device duplex_mode=2 demux=4\nsheets count=2 length=30\n");
    ASSERT_TRUE(host.opened());
    StartJob(host, Window(4, 0x080, 24, 16, 40));
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> stream, sense;
    while (ReadBlock(host, kTransfer, stream, &sense, true) == 0) {}
    // Every transfer was kept whole, so the last one's full length is taken off and its valid
    // count added: 3000 - 1000 + 880 = 2880.
    const size_t valid = stream.size() - kTransfer + Be32(&sense[9]);
    ASSERT_EQ(valid, 2 * side);
    // What followed the end of the page is the next sheet's stream, which opens with its front.
    const std::vector<uint8_t> next = Expected(16, 30, 24, 2, 0);
    EXPECT_TRUE(std::equal(stream.begin() + valid, stream.begin() + valid + 16, next.begin()));

    // The host sets the same window again before the next sheet: the sheet goes on where
    // the ending transfer left it.
    ASSERT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);
    ASSERT_TRUE(PaperPresent(host));
    ASSERT_EQ(host.Run(WindowCmd(), 0, Window(4, 0x080, 24, 16, 40)).status, 0);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    // The 120 bytes that followed the first page's end are the start of this sheet. The device
    // doesn't send them again, so they must stand in front of the new reads.
    std::vector<uint8_t> second(stream.begin() + valid, stream.end());
    while (ReadBlock(host, kTransfer, second, &sense, true) == 0) {}
    std::vector<uint8_t> front, rear;
    // The same sum for the second sheet: 120 carried bytes and three reads make 3120, and with 760
    // valid in the last one 2880 remain.
    Split(second, second.size() - kTransfer + Be32(&sense[9]), 4 * bpl, 2, front, rear);
    EXPECT_EQ(front, next);
    EXPECT_EQ(rear, Expected(16, 30, 24, 2, 1));
}

// The transfer that ends a sheet raises only its end of page: when the next sheet's first
// piece would end in its rest, the read fails instead, and a piece that ends past it is
// carried as usual.
TEST(EmulatorDuplex, ModeTwoFailsTheTransferThatWouldCarryAPieceEnd)
{
    // After the first sheet's end 120 bytes are left in the transfer. A piece of one line takes 96
    // bytes for both sides and would end within them. One of 200 lines is longer than the sheet
    // and ends past them.
    for (const int pieceLines : {1, 200}) {
        SCOPED_TRACE(pieceLines);
        UsbHost host("device duplex_mode=2 demux=4\nsheets count=1 length=30\nsheets count=1 length=30 eof_lines=" +
                     std::to_string(pieceLines) + "\n");
        ASSERT_TRUE(host.opened());
        StartJob(host, Window(4, 0x080, 24, 16, 40));
        ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
        std::vector<uint8_t> stream, sense;
        uint16_t code = 0;
        while ((code = ReadBlock(host, kTransfer, stream, &sense, true)) == 0) {}
        EXPECT_EQ(code, pieceLines == 1 ? 0x4404 : 0x8004);
    }
}

// A mark of the next sheet that the carried bytes went past (here a jam at its first byte)
// is raised by the next read at once, with no bytes of it.
TEST(EmulatorDuplex, ModeTwoRaisesAMarkTheCarriedBytesPassedOnTheNextRead)
{
    // Offset 0 puts the jam at the very first byte of sheet 2, which the 120 bytes after the first
    // sheet's end have already passed.
    UsbHost host("device duplex_mode=2 demux=4\nsheets count=2 length=30\nfault jam sheet=2 side=front offset=0\n");
    ASSERT_TRUE(host.opened());
    StartJob(host, Window(4, 0x080, 24, 16, 40));
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> stream, sense;
    while (ReadBlock(host, kTransfer, stream, &sense, true) == 0) {}
    ASSERT_EQ(host.Run(UnitCmd(0xE7, 0), 0).status, 0);
    ASSERT_EQ(host.Run(WindowCmd(), 0, Window(4, 0x080, 24, 16, 40)).status, 0);
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> second;
    // Read without keepAll, so that only valid bytes are appended and second stays empty when the
    // count is 0.
    EXPECT_EQ(ReadBlock(host, kTransfer, second, &sense), 0x8001);
    EXPECT_EQ(Be32(&sense[9]), 0u);
    EXPECT_TRUE(second.empty());
}

// The variant goes to the device in the window. The other numbers are what the JPEG header must
// then show: the component count and the sampling of the first component.
struct JpegCase {
    const char* style;
    uint8_t variant;
    int components, hSampling, vSampling;
};

class EmulatorJpeg : public ::testing::TestWithParam<JpegCase> {};

TEST_P(EmulatorJpeg, EachSideIsAStreamEndedWithItsImageValues)
{
    const JpegCase& p = GetParam();
    UsbHost host(std::string("device duplex_mode=7 jpeg=") + p.style + "\nsheets count=1 front=gradient\n");
    ASSERT_TRUE(host.opened());
    // Four leading bytes and 128 table entries, all 7. With equal entries the order in which a
    // table is stored doesn't matter to the check at the end.
    std::vector<uint8_t> tables(132, 7);
    tables[0] = tables[1] = 0;
    tables[2] = 1;
    tables[3] = 0x84;
    ASSERT_EQ(host.Run(SendCmd(0x008B, 132), 0, tables).status, 0);
    const uint32_t format = p.components == 1 ? 0x010 : 0x080, bpp = p.components * 8;
    StartJob(host, Window(4, format, bpp, 64, 48, 4, p.variant));
    ASSERT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> sides[2], sense[2];
    bool done[2] = {false, false};
    bool toRear = false;
    while (!done[0] || !done[1]) {
        // Takes turns until one side has ended, then reads only the other, as the duplex test does
        // in mode 7.
        const int s = done[0] ? 1 : done[1] ? 0 : toRear;
        toRear = !toRear;
        if (ReadBlock(host, 4096, sides[s], &sense[s]) == 0x8004) done[s] = true;
    }
    for (int s = 0; s < 2; ++s) {
        // These values describe the image, not the transfer: width, height, the length of the
        // compressed stream, bytes per line before compression, and the format. The stream length
        // must equal the bytes gathered over all reads of that side.
        EXPECT_EQ(Be32(&sense[s][19]), 64u);
        EXPECT_EQ(Be32(&sense[s][23]), 48u);
        EXPECT_EQ(Be32(&sense[s][27]), sides[s].size());
        EXPECT_EQ(Be32(&sense[s][33]), 64u * p.components);
        EXPECT_EQ(Be32(&sense[s][37]), p.components == 1 ? 0x10u : 0x80u);
    }
    // A bare stream doesn't open with the FF D8 marker, so libjpeg can't read it by itself and the
    // test ends before the decoder is set up.
    if (std::string(p.style) == "bare") {
        EXPECT_FALSE(sides[0][0] == 0xFF && sides[0][1] == 0xD8);
        return;
    }
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The error handler has to be in place before jpeg_create_decompress, which already reports
    // its own errors through it.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    // libjpeg reads straight from this vector, so it must stay unchanged until the decoder is
    // destroyed.
    jpeg_mem_src(&d, sides[0].data(), sides[0].size());
    // Reading the header is enough: size, sampling and quantization tables are known by then, and
    // no pixels are decoded.
    ASSERT_EQ(jpeg_read_header(&d, TRUE), JPEG_HEADER_OK);
    EXPECT_EQ(d.image_width, 64u);
    EXPECT_EQ(d.image_height, 48u);
    EXPECT_EQ(d.num_components, p.components);
    EXPECT_EQ(d.comp_info[0].h_samp_factor, p.hSampling);
    EXPECT_EQ(d.comp_info[0].v_samp_factor, p.vSampling);
    EXPECT_EQ(d.quant_tbl_ptrs[0]->quantval[9], 7);  // the tables the host sent
    jpeg_destroy_decompress(&d);
}

INSTANTIATE_TEST_SUITE_P(Styles, EmulatorJpeg,
                         ::testing::Values(JpegCase{"jfif", 2, 3, 2, 1}, JpegCase{"header", 1, 3, 2, 2},
                                           JpegCase{"jfif", 3, 3, 1, 1}, JpegCase{"jfif", 4, 1, 1, 1},
                                           JpegCase{"bare", 2, 3, 2, 1}),
                         [](const ::testing::TestParamInfo<JpegCase>& info) {
                             const JpegCase& c = info.param;
                             // Gives names such as jfif_variant2_3components_2x1. The variant
                             // keeps the three jfif cases apart.
                             return std::string(c.style) + "_variant" + std::to_string(c.variant) + "_" +
                                    std::to_string(c.components) + "components_" + std::to_string(c.hSampling) + "x" +
                                    std::to_string(c.vSampling);
                         });

}  // namespace
