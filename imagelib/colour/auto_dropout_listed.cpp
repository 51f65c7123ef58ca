// The automatic dropout with the caller's colours: the list read (at most five colours
// and the terminator), shades of the background grayed, the colours grouped by hue and
// each group dropped in its own pass.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imagelib/colour/auto_dropout_run.h"

namespace {

constexpr int kMaxListed = 5;

DropColorEntry Entry(int r, int g, int b)
{
    DropColorEntry e{};
    e.R = uint8_t(r), e.G = uint8_t(g), e.B = uint8_t(b);
    e.C1 = uint8_t(int((r - b) * 0.5 + 128));
    e.C2 = uint8_t(int((2 * g - r - b) * 0.25 + 128));
    e.C1C2Ratio = e.C2 == 0 ? 9999 : int(double(e.C1) / e.C2 * 100);
    return e;
}

bool In(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Reads up to six triplets; false when the terminator is not among them.
bool ReadList(const uint8_t* colours, std::vector<DropColorEntry>* list)
{
    if (!colours) return false;
    for (int i = 0; i <= kMaxListed; ++i) {
        const uint8_t* c = colours + 3 * i;
        if (c[0] == 255 && c[1] == 255 && c[2] == 255) {
            if (list->empty()) list->push_back(Entry(255, 255, 255));
            return true;
        }
        list->push_back(Entry(c[0], c[1], c[2]));
    }
    return false;
}

// Class 2 for a neutral colour, else the group 3, 4, 5 or 6 of its hue.
int Group(DropColorEntry& e)
{
    const int r = e.R, g = e.G, b = e.B, c1 = e.C1, c2 = e.C2;
    if (In(c1, 121, 145) && In(c2, 121, 145) && In(e.C1C2Ratio, 93, 109)) {
        if (std::abs(r - g) < 20 && std::abs(g - b) < 20 && std::abs(b - r) < 20) return kGrayed;
        // A faint hue: its leading channel is raised to make the hue plain.
        uint8_t& lead = r >= g && r >= b ? e.R : g >= b ? e.G : e.B;
        const int group = &lead == &e.R ? kRed : &lead == &e.G ? kGreen : kBlue;
        lead = uint8_t(std::min(lead + 20, 255));
        return group;
    }
    if (In(c1, 143, 250) && In(c2, 16, 130)) return kRed;
    if (In(c1, 83, 210) && In(c2, 136, 194)) return kGreen;
    if (In(c1, 1, 118) && In(c2, 47, 143)) return kBlue;
    return kOther;
}

}  // namespace

int64_t DropRun::Listed(const uint8_t* colours)
{
    pNi->OutImage.BW.DropThreshold = pNi->OutImage.Gray.DropThreshold = 10;
    std::vector<DropColorEntry> list;
    if (!ReadList(colours, &list)) return Fail(-4003);
    for (DropColorEntry& e : list) {
        const int mean = int((e.R + e.G + e.B) / 3.0);
        const FilterColour f{e.R, e.G, e.B, mean, e.C1, e.C2, e.C1 - 11, e.C1 + 11, e.C2 - 11, e.C2 + 11};
        if (!bg.gray && GrayedByFilter(f, bg)) e = Entry(mean, mean, mean);
        e.ColorClass = Group(e);
    }
    // Groups in the order red, green, blue, then each other colour alone.
    std::vector<DropChoice> groups;
    for (int hue = kRed; hue <= kBlue; ++hue) {
        DropChoice d;
        for (const DropColorEntry& e : list)
            if (e.ColorClass == hue) d.list[d.count++] = e;
        if (d.count) d.keep = KeepFor(hue), groups.push_back(d);
    }
    for (const DropColorEntry& e : list)
        if (e.ColorClass == kOther) {
            DropChoice d;
            d.list[d.count++] = e;
            groups.push_back(d);
        }
    if (groups.empty()) return BackgroundLevel();
    if (groups.size() == 1) {
        const int64_t rc = Pass(groups[0], *pDes, false);
        if (rc == 1) return BackgroundLevel();
        return rc ? Fail(rc) : 0;
    }
    DropBlock pass, combined;
    // Every pass writes its whole block.
    if (!pass.Take(Pixels(), false) || !combined.Take(Pixels(), false)) return Fail(-4001);
    uint8_t* all = combined.get();
    for (size_t i = 0; i < groups.size(); ++i) {
        DropChoice d = groups[i];
        d.keep = {0, 0, 0};
        const int64_t rc = Pass(d, i == 0 ? all : pass.get(), true);
        if (rc) return Fail(rc);
        if (i > 0) AutoColorDropout_MaxGray(all, width, height, pass.get(), &all);
    }
    return Deliver(all);
}
