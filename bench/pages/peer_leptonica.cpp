// Leptonica as a user would use it on the page set: pixFindSkew for the skew, Sauvola
// for binarisation and pixOrientDetect for the orientation.
//   peer_leptonica PAGES ANSWERS
#include <leptonica/allheaders.h>

#include <sstream>

#include "bench/pages/peer_pages.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: peer_leptonica PAGES ANSWERS\n");
        return 2;
    }
    const std::string answers = argv[2];
    std::filesystem::create_directories(answers);
    setMsgSeverity(L_SEVERITY_NONE);
    for (const pelvox::peers::PageFile& p : pelvox::peers::ListPages(argv[1])) {
        PIX* pix = pixRead(p.image.c_str());
        if (!pix) continue;
        pelvox::peers::Stopwatch clock;
        PIX* gray = pixConvertTo8(pix, 0);
        if (p.family == "deskew") {
            PIX* bw = pixConvertTo1(gray, 128);
            l_float32 angle = 0, confidence = 0;
            const bool found = bw && pixFindSkew(bw, &angle, &confidence) == 0;
            std::ostringstream a;
            // Leptonica gives the turn that deskews: the page's own skew is its negative.
            if (found) a << "angle " << -angle << "\n";
            pelvox::peers::WriteAnswer(answers, p.name, a.str(), clock.Milliseconds());
            pixDestroy(&bw);
        } else if (p.family == "orientation") {
            PIX* bw = pixConvertTo1(gray, 128);
            l_float32 up = 0, left = 0;
            l_int32 orient = L_TEXT_ORIENT_UNKNOWN;
            if (bw && pixOrientDetect(bw, &up, &left, 0, 0) == 0) makeOrientDecision(up, left, 0, 0, &orient, 0);
            // Where the text's top faces, as the clockwise turn the content has.
            const char* turn = orient == L_TEXT_ORIENT_RIGHT ? "90"
                               : orient == L_TEXT_ORIENT_DOWN ? "180"
                               : orient == L_TEXT_ORIENT_LEFT ? "270"
                                                              : "0";
            pelvox::peers::WriteAnswer(answers, p.name, std::string("orientation ") + turn + "\n", clock.Milliseconds());
            pixDestroy(&bw);
        } else if (p.family == "binarise") {
            PIX* bw = nullptr;
            pixSauvolaBinarize(gray, 15, 0.34f, 1, nullptr, nullptr, nullptr, &bw);
            const double ms = clock.Milliseconds();
            if (bw) pixWrite((answers + "/" + p.name + ".ink.pbm").c_str(), bw, IFF_PNM);
            pelvox::peers::WriteAnswer(answers, p.name, "", ms);
            pixDestroy(&bw);
        }
        pixDestroy(&gray);
        pixDestroy(&pix);
    }
    return 0;
}
