// Outside checks of the patch-code reader and the barcode front end, printed as tables:
//   sheets of every code drawn by the creator at 1, 8, 24 and 32 bits and 150-600 dpi,
//   rescanned with a turn, blur, noise and JPEG: every one must read back;
//   the rendered patch-code pages of the page set (drawn on their own, skewed, on a
//   backing, through the scan model): read rate;
//   barcodes made by zint (when it is installed): no patch code may be read on them, and
//   zbar, installed in the front end's recogniser hook, must give back their text.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/imagelib/cleanup/page_degrade.h"
#include "imagelib/cleanup/barcode_detection.h"
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/services/allocator.h"

#ifdef PELVOX_HAVE_ZBAR
#include "bench/imagelib/cleanup/zbar_recogniser.h"
#endif
#ifdef PELVOX_SYNTH_PAGES
#include "bench/pages/peer_pages.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/synth/page_families.h"
#endif

namespace {

// Pixel format as the patch-code calls take it. Bits is the size of a pixel; sequence 5 marks
// pixels whose colour starts at their second byte.
struct Layout {
    long bits, sequence;
};

// Unpacks a sheet of any of the tested layouts to R, G, B so that Degrade can work on it; fromRgb
// is the way back. Gray and 1-bit pixels get three equal channels.
RgbPage toRgb(const std::vector<uint8_t>& sheet, Layout l, int width, int height, long bytesPerLine)
{
    RgbPage p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
    const int r = l.sequence == 5 ? 1 : 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Rows are found by bytesPerLine, not by width, so padding at the row ends is stepped
            // over.
            const uint8_t* row = sheet.data() + size_t(y) * bytesPerLine;
            uint8_t* out = &p.pixels[(size_t(y) * width + x) * 3];
            // The leftmost pixel is the highest bit and a set bit is white: x = 10 reads bit 5 of
            // byte 1.
            if (l.bits == 1) out[0] = out[1] = out[2] = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
            else if (l.bits == 8) out[0] = out[1] = out[2] = row[x];
            else for (int k = 0; k < 3; ++k) out[k] = row[x * (l.bits / 8) + r + k];
        }
    return p;
}

// Packs R, G, B back into the given layout. Row padding and the unused byte of 32-bit pixels stay
// 0 from the initial fill.
std::vector<uint8_t> fromRgb(const RgbPage& p, Layout l, long bytesPerLine)
{
    std::vector<uint8_t> out(size_t(bytesPerLine) * p.height, 0);
    const int r = l.sequence == 5 ? 1 : 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* in = &p.pixels[(size_t(y) * p.width + x) * 3];
            uint8_t* row = out.data() + size_t(y) * bytesPerLine;
            // The weights add up to 256, so the shift maps white to exactly 255 and black to 0.
            const int gray = (77 * in[0] + 150 * in[1] + 29 * in[2]) >> 8;
            // Thresholds at mid-level and only sets bits, relying on the buffer having started at
            // zero.
            if (l.bits == 1) row[x / 8] |= uint8_t(gray >= 128 ? 0x80 >> (x % 8) : 0);
            else if (l.bits == 8) row[x] = uint8_t(gray);
            else for (int k = 0; k < 3; ++k) row[x * (l.bits / 8) + r + k] = in[k];
        }
    return out;
}

// Runs the reader with one resolution for both axes and hands back its status. That status carries
// the answer: a patch that was read shows up as its negative type number, which callers compare
// with the expected type.
long readCode(const std::vector<uint8_t>& page, Layout l, int width, int height, long bytesPerLine, int dpi)
{
    long status = 0;
    pcrPatchCodeReader(page.data(), l.bits, l.sequence, width, height, bytesPerLine, dpi, dpi, &status);
    return status;
}

// Takes 5 layouts at 5 resolutions with 10 patch types each, 250 sheets in all. Each is drawn,
// rescanned, packed into its old layout and read; misses are listed above the row they belong to.
void creatorSheets()
{
    const Layout layouts[] = {{1, 0}, {8, 0}, {24, 1}, {32, 2}, {32, 5}};
    std::printf("Creator sheets rescanned (turn up to 1.5 deg, blur, noise, JPEG 70), 4 x 4.5 in:\n");
    std::printf("%6s %5s %8s\n", "bits", "dpi", "read");
    int all = 0, good = 0;
    unsigned salt = 1;
    for (const Layout& l : layouts)
        for (int dpi : {150, 200, 300, 400, 600}) {
            int read = 0;
            const int width = int(4 * dpi), height = int(4.5 * dpi);
            // The salt moves on with each sheet through all layouts and resolutions, so the damage
            // differs from sheet to sheet but repeats from run to run.
            for (long type = -1025; type >= -1034; --type, ++salt) {
                uint8_t* sheet = nullptr;
                long bytesPerLine = 0, status = 0;
                pcrPatchCodeCreator(type, &sheet, &bytesPerLine, l.bits, l.sequence, width, height, dpi, dpi, &status);
                // The creator reports the row length through bytesPerLine, so the size of the copy
                // is known only after the call. The copy lets the creator's buffer be released at
                // once.
                std::vector<uint8_t> clean(sheet, sheet + size_t(bytesPerLine) * height);
                FreeMemory(sheet);
                // The turn steps through -1.5 to 1.5 degrees in halves: salt 1 gives -1.0 and salt
                // 3 gives none. Blur grows with resolution, from sigma 0.6 at 150 dpi to 1.2 at
                // 600, much as a fixed optical blur on paper would.
                Rescan r{(int(salt % 7) - 3) * 0.5, 0.4 + 0.4 * dpi / 300.0, 4, 70, salt};
                const RgbPage scanned = Degrade(toRgb(clean, l, width, height, bytesPerLine), r);
                const long found = readCode(fromRgb(scanned, l, bytesPerLine), l, width, height, bytesPerLine, dpi);
                if (found == type) ++read;
                else std::printf("  missed: %ld bits, %d dpi, type %ld read as %ld (turn %.1f)\n", l.bits, dpi, type, found, r.degrees);
            }
            // The 10 here and in the total below is the number of types in the loop above; change
            // them together.
            std::printf("%6ld %5d %5d/10\n", l.bits, dpi, read);
            all += 10;
            good += read;
        }
    std::printf("all: %d/%d\n\n", good, all);
}

// Reads each generated page twice, once as delivered and once reduced to 1 bit, so the two counts
// show what thresholding costs.
void renderedPages()
{
#ifdef PELVOX_SYNTH_PAGES
    using namespace pelvox::synth;
    int pages = 0, gray = 0, oneBit = 0;
    for (int index = 0; index < 40; ++index) {
        const GeneratedPage p = MakePage({Family::kPatchCode, 7, index, false});
        long code = 0;
        for (const auto& [key, value] : p.truth)
            if (key == "patch") code = std::atol(value.c_str());
        const Layout l{p.colour ? 24 : 8, p.colour ? 1 : 0};
        const long bytesPerLine = p.width * l.bits / 8;
        // Patch numbers count downwards from this constant: patch 3 has the status
        // kPatchCodeTooSmall - 3. answerPageSet does the reverse.
        const long type = kPatchCodeTooSmall - code;
        gray += readCode(p.pixels, l, p.width, p.height, bytesPerLine, p.dpi) == type;
        const RgbPage rgb = toRgb(p.pixels, l, p.width, p.height, bytesPerLine);
        const Layout bw{1, 0};
        // Rounded up to whole bytes: 10 pixels need 2.
        const long bwLine = (p.width + 7) / 8;
        oneBit += readCode(fromRgb(rgb, bw, bwLine), bw, p.width, p.height, bwLine, p.dpi) == type;
        ++pages;
    }
    std::printf("Rendered patch-code pages: %d pages, read as delivered %d, thresholded to 1 bit %d\n\n", pages, gray,
                oneBit);
#else
    std::printf("Rendered patch-code pages: skipped (page generator not built)\n\n");
#endif
}

// One row of the barcode table. The symbology goes to zint as its option text, name is just for
// printing, and data is both what is encoded and what zbar's answer is compared with.
struct ZintCode {
    const char* symbology;
    const char* name;
    const char* data;
};

// The symbol as gray rows, from zint's PNG through ImageMagick.
bool makeBarcode(const ZintCode& z, const std::string& folder, int* width, int* height, std::vector<uint8_t>* gray)
{
    const std::string png = folder + "/code.png", pgm = folder + "/code.pgm";
    // The data sits between single quotes in the shell command, so table entries must not contain
    // one. Convert runs only after zint has succeeded, and flattening on white removes any
    // transparency before the gray rows are written.
    const std::string cmd = std::string("zint -b ") + z.symbology + " --scale=3 -d '" + z.data + "' -o " + png +
                            " >/dev/null 2>&1 && convert " + png + " -background white -flatten -colorspace gray " +
                            pgm + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream f(pgm, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(f >> magic >> *width >> *height >> maxValue) || magic != "P5") return false;
    // One whitespace byte stands between the header and the pixels; formatted reading leaves it in
    // the stream, and it would otherwise shift the whole image by a pixel.
    f.get();
    gray->resize(size_t(*width) * *height);
    f.read(reinterpret_cast<char*>(gray->data()), std::streamsize(gray->size()));
    // A file that ends early leaves the stream failed, so a truncated image returns false.
    return bool(f);
}

void zintBarcodes()
{
    if (std::system("command -v zint >/dev/null 2>&1") != 0) {
        std::printf("zint barcodes: skipped (zint is not installed)\n");
        return;
    }
    char pattern[] = "/tmp/pelvox-patch-peers-XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
    const ZintCode codes[] = {{"20", "Code 128", "Patch 7 sheet"},   {"8", "Code 39", "PELVOX-39"},
                              {"13", "EAN-13", "5901234123457"},     {"3", "Interleaved 2 of 5", "12345678"},
                              {"58", "QR", "separator page test"}};
#ifdef PELVOX_HAVE_ZBAR
    // The hook is global, so it is set once for the whole loop and cleared after it.
    BarcodeRecognizerHook = ZbarRecognise;
#endif
    std::printf("zint barcodes on a 300-dpi page (7.5 x 6 in):\n%-20s %-12s %s\n", "symbology", "patch read", "zbar text");
    for (const ZintCode& z : codes) {
        int w = 0, h = 0;
        std::vector<uint8_t> symbol;
        if (!makeBarcode(z, folder, &w, &h, &symbol)) {
            std::printf("%-20s (zint or convert failed)\n", z.name);
            continue;
        }
        const int width = 2250, height = 1800;
        std::vector<uint8_t> page(size_t(width) * height, 255);
        // Places the symbol one inch from the top and left, leaving white around it, and cuts off
        // what would run past the page.
        for (int y = 0; y < h && 300 + y < height; ++y)
            for (int x = 0; x < w && 300 + x < width; ++x) page[size_t(300 + y) * width + 300 + x] = symbol[size_t(y) * w + x];
        // No patch is expected here. The status is printed for the reader to judge and does not
        // affect the exit code.
        const long patch = readCode(page, {8, 0}, width, height, width, 300);
        std::string text = "(zbar not built in)";
#ifdef PELVOX_HAVE_ZBAR
        NIDATA ni{};
        ni.InImage.ScanMode = 2;
        ni.InImage.BitsPerPixel = 8;
        ni.InImage.Pixel = width;
        ni.InImage.Line = height;
        ni.InImage.BytesPerLine = width;
        ni.InImage.XRes = ni.InImage.YRes = 300;
        BarcodeParam param{0, 0, -1, -1, 0, 0};
        void* list = nullptr;
        int64_t status = 0;
        DoBarcodeDetection(page.data(), &list, &ni, &param, &status);
        text = "(none)";
        if (list) {
            int32_t count;
            // The list is a 4-byte count followed by records of 28 bytes, each with its text
            // pointer at offset 20. The pointer of the second record lies at byte 52, which is not
            // a multiple of 8, so values are copied out with memcpy rather than read through a
            // cast.
            std::memcpy(&count, list, 4);
            for (int32_t i = 0; i < count; ++i) {
                char* t;
                std::memcpy(&t, static_cast<uint8_t*>(list) + 4 + i * 28 + 20, sizeof t);
                // The first text alone is compared and shown, but the text of each record is a
                // separate allocation and has to be freed before the list.
                if (i == 0) text = std::string(t) + (std::string(t) == z.data ? "  (equal)" : "  (DIFFERENT)");
                FreeMemory(t);
            }
            FreeMemory(list);
        }
#endif
        std::printf("%-20s %-12ld %s\n", z.name, patch, text.c_str());
    }
    BarcodeRecognizerHook = nullptr;
    std::system(("rm -rf " + folder).c_str());
}

// Every patch-code page of a page set read as delivered; the answers (patch 0 for none)
// go to ANSWERS for the scorer, and the read rate per code is printed.
int answerPageSet(const std::string& pages, const std::string& answers)
{
#ifdef PELVOX_SYNTH_PAGES
    // For each patch number, column 0 counts pages and column 1 those read right. Row 0 stays
    // unused because patches run from 1 to 10.
    int total = 0, right = 0, perCode[11][2] = {};
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(pages)) {
        if (p.family != "patch-code") continue;
        pelvox::pages::PnmImage img;
        // A page that cannot be loaded gets no answer and is left out of the totals.
        if (!pelvox::pages::ReadPnmReporting(p.image, &img)) continue;
        const Layout l{long(img.bitsPerPixel), img.bitsPerPixel == 24 ? 1L : 0L};
        const long bytesPerLine = long(img.width) * l.bits / 8;
        // Started after the image is loaded, so the time written with the answer leaves out file
        // reading.
        pelvox::peers::Stopwatch clock;
        const long status = readCode(img.data, l, int(img.width), int(img.height), bytesPerLine, p.dpi);
        const double ms = clock.Milliseconds();
        // Statuses below the constant are patches; anything else, errors included, becomes patch
        // 0.
        const long code = status < kPatchCodeTooSmall ? kPatchCodeTooSmall - status : 0;
        const long truth = std::atol(pelvox::synth::ReadKeyValues(pages + "/" + p.name + ".truth")["patch"].c_str());
        pelvox::peers::WriteAnswer(answers, p.name, "patch " + std::to_string(code) + "\n", ms);
        ++total, right += code == truth;
        // The range check keeps a missing or odd truth value from indexing outside perCode.
        if (truth >= 1 && truth <= 10) ++perCode[truth][0], perCode[truth][1] += code == truth;
        if (code != truth) std::printf("  %s: patch %ld read as %ld (status %ld)\n", p.name.c_str(), truth, code, status);
    }
    std::printf("Page set %s: %d patch-code pages, %d read right\n", pages.c_str(), total, right);
    for (int c = 1; c <= 10; ++c) std::printf("  patch %2d: %d/%d\n", c, perCode[c][1], perCode[c][0]);
    // A set without a readable patch-code page counts as failure; wrong readings do not.
    return total ? 0 : 1;
#else
    std::fprintf(stderr, "the page generator is not built: %s %s\n", pages.c_str(), answers.c_str());
    return 1;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // progress shows while the rescans run
    // Two arguments are taken as a page set whatever they are, so this test comes before the
    // option.
    if (argc == 3) return answerPageSet(argv[1], argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "--barcodes") == 0) {
        zintBarcodes();
        return 0;
    }
    if (argc != 1) {
        std::fprintf(stderr, "usage: patch_code_peer_checks [PAGES ANSWERS | --barcodes]\n");
        return 2;
    }
    // Without arguments all three tables are printed and the exit code is 0 even with misses, so
    // the result has to be read from the output.
    creatorSheets();
    renderedPages();
    zintBarcodes();
    return 0;
}
