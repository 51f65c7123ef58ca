/*
 * Ties each family to its name and its page maker, and lists the requests of a whole set.
 * kFamilies drives both the name lookup and the order of the set, while FamilyName and MakePage
 * switch on the value, so a new family has to be added in all three places. MakePage seeds its
 * random stream from the request alone, which lets pages be made in any order.
 */
#include "tests/pages/synth/page_families.h"

#include "tests/pages/synth/family_common.h"

namespace pelvox::synth {
namespace {

constexpr Family kFamilies[] = {Family::kDeskew, Family::kBinarise, Family::kBlank, Family::kPunchHoles, Family::kOrientation,
                                Family::kMultiDocument, Family::kRuledForms, Family::kColourDropout, Family::kSpots, Family::kFanFold, Family::kBook, Family::kPatchCode,
                                Family::kCarrierSheet};

}  // namespace

const char* FamilyName(Family f)
{
    switch (f) {
    case Family::kDeskew: return "deskew";
    case Family::kBinarise: return "binarise";
    case Family::kBlank: return "blank";
    case Family::kPunchHoles: return "punch-holes";
    case Family::kOrientation: return "orientation";
    case Family::kMultiDocument: return "multi-document";
    case Family::kRuledForms: return "ruled-forms";
    case Family::kColourDropout: return "colour-dropout";
    case Family::kSpots: return "spots";
    case Family::kFanFold: return "fan-fold";
    case Family::kBook: return "book";
    case Family::kPatchCode: return "patch-code";
    case Family::kCarrierSheet: return "carrier-sheet";
    }
    return "?";
}

// Searches by comparing against FamilyName, so the two cannot disagree; `out` is left untouched
// when nothing matches.
bool ParseFamily(const std::string& name, Family* out)
{
    for (Family f : kFamilies)
        if (name == FamilyName(f)) {
            *out = f;
            return true;
        }
    return false;
}

const std::vector<double>& ListedSkews()
{
    static const std::vector<double> skews = {0, 0.3, -0.3, 1.5, -1.5, 5, -5, 10, -10};
    return skews;
}

GeneratedPage MakePage(const PageRequest& req)
{
    // Multiplying the index by 16 leaves room for the family number, so each page gets its own
    // part: index 2 of kBlank (value 2) gives 35. Beyond 16 families, parts of neighbouring
    // indexes would collide.
    PageRandom r = PageRandom(req.salt).Fork(uint64_t(req.index) * 16 + uint64_t(req.family) + 1);
    switch (req.family) {
    case Family::kDeskew: return DeskewPage(req, r);
    case Family::kBinarise: return BinarisePage(req, r);
    case Family::kBlank: return BlankPage(req, r);
    case Family::kPunchHoles: return PunchHolePage(req, r);
    case Family::kOrientation: return OrientationPage(req, r);
    case Family::kMultiDocument: return MultiDocumentPage(req, r);
    case Family::kRuledForms: return RuledFormPage(req, r);
    case Family::kColourDropout: return ColourDropoutPage(req, r);
    case Family::kSpots: return SpotPage(req, r);
    case Family::kFanFold: return FanFoldPage(req, r);
    case Family::kBook: return BookPage(req, r);
    case Family::kPatchCode: return PatchCodePage(req, r);
    case Family::kCarrierSheet: return CarrierSheetPage(req, r);
    }
    return {};
}

std::vector<PageRequest> PageSet(uint64_t salt, int perFamily, bool small)
{
    std::vector<PageRequest> set;
    // Pages come grouped by family with indexes from 0; a count of zero or less gives an empty
    // set.
    for (Family f : kFamilies)
        for (int i = 0; i < perFamily; ++i) set.push_back({f, salt, i, small});
    return set;
}

}  // namespace pelvox::synth
