// Form-line removal on the ruled-forms pages beside OpenCV's opening with quarter-inch
// lines: both take the same Otsu-binarised page; scored against the truth masks as the
// share of rule pixels removed, the share of text pixels kept, and the F-measure of
// what is left against the text.
//   peer_form_lines PAGES [SAVE]
// With SAVE, both results are written there as NAME.ours.pbm and NAME.opening.pbm (dark =
// ink) for the word-reading check in form_lines_words.sh.
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>

#include "bench/pages/peer_pages.h"
#include "imagelib/services/allocator.h"
#include "imagelib/toolkit/form_line_removal.h"

namespace {

// Runs two form-line removers on the same binarised page and prints scores per page and their
// means. main thresholds each page once, passes the ink to Ours and Opening, and gives both
// results to Measure with the truth masks. All masks between these functions hold one byte a pixel
// with 255 for ink; packed bits with the opposite polarity exist only inside Ours, and files are
// inverted on the way in and out by Mask and Save.
struct Score {
    double removed = 0, kept = 0, f = 0, ms = 0;
};

// Ink after removal (255) against the page's ink and the two truth masks.
Score Measure(const cv::Mat& ink, const cv::Mat& after, const cv::Mat& lines, const cv::Mat& text, double ms)
{
    double lineInk = 0, lineGone = 0, textInk = 0, textKept = 0, left = 0;
    for (int y = 0; y < ink.rows; ++y)
        for (int x = 0; x < ink.cols; ++x) {
            // Only ink of the binarised page counts, so truth pixels the threshold lost are not
            // charged to either method.
            if (!ink.at<uint8_t>(y, x)) continue;
            const bool stays = after.at<uint8_t>(y, x) != 0;
            // Where a rule crosses a letter the pixel belongs to the text: removing it lowers
            // kept, and leaving it does not lower removed.
            const bool isText = text.at<uint8_t>(y, x) != 0, isLine = lines.at<uint8_t>(y, x) != 0 && !isText;
            // Counts all surviving ink, including specks in neither truth mask, which therefore
            // lower the precision.
            left += stays;
            if (isLine) lineInk += 1, lineGone += !stays;
            if (isText) textInk += 1, textKept += stays;
        }
    Score s;
    s.removed = lineInk ? lineGone / lineInk : 1;
    s.kept = textInk ? textKept / textInk : 1;
    const double precision = left ? textKept / left : 1;
    // With 100 text pixels, 90 kept and 120 pixels left in all, precision is 0.75, kept 0.9 and F
    // about 0.818. The test avoids 0 / 0 when both are zero.
    s.f = precision + s.kept > 0 ? 2 * precision * s.kept / (precision + s.kept) : 0;
    s.ms = ms;
    return s;
}

cv::Mat Ours(const cv::Mat& ink, int dpi, double* ms)
{
    // Rounded up to whole bytes: 2481 columns take 311.
    const int bpl = (ink.cols + 7) / 8;
    // Starts as all paper, padding bits included; ink then clears its bit, highest bit first.
    // Column 10 is mask 0x20 of byte 1.
    std::vector<uint8_t> bits(size_t(bpl) * ink.rows, 0xFF);
    for (int y = 0; y < ink.rows; ++y)
        for (int x = 0; x < ink.cols; ++x)
            if (ink.at<uint8_t>(y, x)) bits[size_t(y) * bpl + x / 8] &= uint8_t(~(0x80 >> (x % 8)));
    uint8_t* out = nullptr;
    uint16_t outBpl = 0;
    // Started after the packing and read before the unpacking, so only the removal call is timed.
    pelvox::peers::Stopwatch clock;
    const int32_t rc = flrFormLinesRemoval(bits.data(), ink.cols, ink.rows, bpl, uint16_t(dpi), &out, &outBpl, 3, -1);
    *ms = clock.Milliseconds();
    // Stays blank if the call fails, so such a page is scored as if all its ink had been removed.
    cv::Mat after(ink.rows, ink.cols, CV_8U, cv::Scalar(0));
    if (rc == 0)
        for (int y = 0; y < ink.rows; ++y)
            for (int x = 0; x < ink.cols; ++x)
                after.at<uint8_t>(y, x) = (out[size_t(y) * outBpl + x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    else
        std::fprintf(stderr, "form-line removal failed: %d\n", rc);
    FreeMemory(out);
    return after;
}

cv::Mat Opening(const cv::Mat& ink, int dpi, double* ms)
{
    pelvox::peers::Stopwatch clock;
    // A quarter inch in pixels, 75 at 300 dpi. An opening with a bar of that length keeps only
    // unbroken runs at least as long.
    const int quarter = dpi / 4;
    cv::Mat h, v, after;
    cv::morphologyEx(ink, h, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(quarter, 1)));
    cv::morphologyEx(ink, v, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, quarter)));
    // Each opening is a subset of the ink, so subtracting their union leaves clean 0 or 255
    // values. Any long solid run goes too, whether rule or text.
    cv::subtract(ink, h | v, after);
    *ms = clock.Milliseconds();
    return after;
}

cv::Mat Mask(const std::string& path)
{
    cv::Mat m = cv::imread(path, cv::IMREAD_GRAYSCALE);
    // An unreadable file stays an empty Mat, which main rejects by its size.
    if (!m.empty()) cv::threshold(m, m, 127, 255, cv::THRESH_BINARY_INV);  // dark = set
    return m;
}

void Save(const std::string& path, const cv::Mat& ink)
{
    cv::Mat paper;
    cv::bitwise_not(ink, paper);
    cv::imwrite(path, paper);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: peer_form_lines PAGES [SAVE]\n");
        return 2;
    }
    // Holds OpenCV to one thread so that its timings do not depend on the number of cores.
    cv::setNumThreads(1);
    std::printf("%-22s %4s | %-28s | %-28s\n", "page", "dpi", "ours: removed kept F ms", "opening: removed kept F ms");
    Score sum[2];
    int n = 0;
    for (const auto& p : pelvox::peers::ListPages(argv[1])) {
        if (p.family != "ruled-forms") continue;
        const std::string base = std::string(argv[1]) + "/" + p.name;
        cv::Mat gray = cv::imread(p.image, cv::IMREAD_GRAYSCALE), ink;
        const cv::Mat lines = Mask(base + ".lines.pbm"), text = Mask(base + ".text.pbm");
        if (gray.empty() || lines.size() != gray.size() || text.size() != gray.size()) continue;
        // Otsu picks the level, so the 0 is ignored; the inverted form turns dark pixels into 255.
        cv::threshold(gray, ink, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        double ms[2];
        // Ours runs first, then Opening, and both have filled ms before the scores below read it.
        const cv::Mat ours = Ours(ink, p.dpi, &ms[0]), opened = Opening(ink, p.dpi, &ms[1]);
        const Score s[2] = {Measure(ink, ours, lines, text, ms[0]), Measure(ink, opened, lines, text, ms[1])};
        if (argc == 3) {
            const std::string save = std::string(argv[2]) + "/" + p.name;
            Save(save + ".ours.pbm", ours);
            Save(save + ".opening.pbm", opened);
        }
        std::printf("%-22s %4d |", p.name.c_str(), p.dpi);
        for (int k = 0; k < 2; ++k) {
            std::printf(" %.3f %.3f %.3f %7.0f |", s[k].removed, s[k].kept, s[k].f, s[k].ms);
            sum[k].removed += s[k].removed, sum[k].kept += s[k].kept, sum[k].f += s[k].f, sum[k].ms += s[k].ms;
        }
        std::printf("\n");
        ++n;
    }
    // Skipped pages are not counted, so n can be zero; leaving here keeps the means from dividing
    // by it.
    if (!n) return 1;
    std::printf("%-27s |", "mean");
    // Every page weighs the same in the mean, however much ink it holds.
    for (const Score& s : sum) std::printf(" %.3f %.3f %.3f %7.0f |", s.removed / n, s.kept / n, s.f / n, s.ms / n);
    std::printf("\n");
    return 0;
}
