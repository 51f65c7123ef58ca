/*
 * Holds the font and character tables from which the templates are made and judged. ModelSources
 * expands character lists and code ranges into code points and joins them with a set of fonts to
 * draw from and a separate set held out. ChainFont serves the contour-position templates from two
 * of the same Liberation fonts. Order matters throughout: fonts and codes are tried as listed, so
 * moving an entry can change which glyphs fill the tables.
 */
#include "tools/glyph_templates/glyph_sources.h"

#include <cstring>

namespace glyphs {

namespace {

// Frequent ideographs first, so that the tables hold common characters.
const char* const kCommonIdeographs =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后"
    "小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知"
    "民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新"
    "什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别"
    "处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受"
    "光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃"
    "义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必"
    "城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越"
    "史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视"
    "济喜离虽坐集编宝谈府拉黑且随格尽剑讲布杀微怕母调局根曾准团段终乐切级克精哪官示冷域读古田川木土米工干";

// Decodes UTF-8 into code points without validating it; the input is the literal above. The bytes
// E7 9A 84 start with c = 7, become 0x1DA after the second byte and end as 0x7684.
std::vector<uint32_t> Utf8(const char* s)
{
    std::vector<uint32_t> out;
    for (const auto* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        uint32_t c = *p;
        // The lead byte tells how many continuation bytes follow, and the mask below strips its
        // length bits.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
        ++p;
        // Testing *p as well stops a sequence cut short at the terminator from reading past the
        // string.
        for (; more > 0 && *p; --more, ++p) c = (c << 6) | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

// Appends from..to, both ends included, to a copy of v. Nested calls therefore put the inner range
// first. to must stay below 0xFFFFFFFF, or c would wrap round and the loop would not end.
std::vector<uint32_t> Range(uint32_t from, uint32_t to, std::vector<uint32_t> v = {})
{
    for (uint32_t c = from; c <= to; ++c) v.push_back(c);
    return v;
}

// Every font by its path in the Debian package named beside it: the configure checks each
// (tools/glyph_templates/CMakeLists.txt reads the lines that hold a font's path).
const char* const kSansCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";  // fonts-noto-cjk
const char* const kSerifCjk = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";  // fonts-noto-cjk
const char* const kSansCjkBold = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";  // fonts-noto-cjk
const char* const kSerifCjkBold = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc";  // fonts-noto-cjk

// The four files are collections, so the family names pick the regional face in each. Regular
// weights come before bold ones, which are reached only when the earlier fonts leave tables
// unfilled.
std::vector<FontSource> CjkFonts(const char* sans, const char* serif)
{
    return {{kSansCjk, sans, "NotoSansCJK"}, {kSerifCjk, serif, "NotoSerifCJK"},
            {kSansCjkBold, sans, "NotoSansCJK-B"}, {kSerifCjkBold, serif, "NotoSerifCJK-B"}};
}

// Named apart from the list below because ChainFont uses these two as well. Keep each path on one
// line with its package, since the configure step reads such lines.
const FontSource kLiberationSans{
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", nullptr, "Sans-Regular"};  // fonts-liberation2
const FontSource kLiberationSerif{
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", nullptr, "Serif-Regular"};  // fonts-liberation2

std::vector<FontSource> LiberationFonts()
{
    return {
        kLiberationSans,
        kLiberationSerif,
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf", nullptr, "Sans-Bold"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Bold.ttf", nullptr, "Serif-Bold"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf", nullptr, "Sans-Italic"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", nullptr, "Serif-Italic"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf", nullptr, "Mono-Regular"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", nullptr, "Mono-Bold"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationSans-BoldItalic.ttf", nullptr, "Sans-BoldItalic"},  // fonts-liberation2
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-BoldItalic.ttf", nullptr, "Serif-BoldItalic"},  // fonts-liberation2
    };
}

// None of these files appears in the lists that templates are drawn from; using one there would
// make the rates judge the templates on their own source.
std::vector<FontSource> HeldOutLatin()
{
    return {{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", nullptr, "DejaVuSans"},  // fonts-dejavu-core
            {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", nullptr, "DejaVuSerif"},  // fonts-dejavu-core
            {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", nullptr, "NimbusSans"},  // fonts-urw-base35
            {"/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf", nullptr, "NimbusRoman"}};  // fonts-urw-base35
}

std::vector<FontSource> HeldOutCjk()
{
    return {{"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", nullptr, "WqyMicroHei"},  // fonts-wqy-microhei
            {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", nullptr, "IPAGothic"},  // fonts-ipafont-gothic
            {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", nullptr, "NanumGothic"}};  // fonts-nanum
}

}  // namespace

std::vector<ModelSource> ModelSources()
{
    // The common characters lie in the full range too, so they come up a second time when that
    // range is appended. Their first place in the list is what gives them priority.
    std::vector<uint32_t> ideographs = Utf8(kCommonIdeographs);
    ideographs = Range(0x4E00, 0x9FA5, ideographs);  // the rest, for tables the common ones leave short
    // Hiragana (from 0x3041) is tried before katakana (from 0x30A1), as the inner call runs first.
    // In the same way single jamo precede the syllables below, and capitals precede small letters.
    std::vector<uint32_t> kana = Range(0x30A1, 0x30FA, Range(0x3041, 0x3096));
    std::vector<uint32_t> hangul = Range(0xAC00, 0xD7A3, Range(0x3131, 0x3163));
    std::vector<uint32_t> latin = Range('a', 'z', Range('A', 'Z'));
    std::vector<uint32_t> digits = Range('0', '9');
    // The fields are filled by position: name, fonts, held-out fonts, codes, table sizes. Swapping
    // the two font lists would still compile.
    return {
        {"ideographs", CjkFonts("Noto Sans CJK SC", "Noto Serif CJK SC"), HeldOutCjk(), ideographs,
         {165, 26, 41, 4, 5, 1, 2, 1, 0, 0, 0, 0}},
        {"kana", CjkFonts("Noto Sans CJK JP", "Noto Serif CJK JP"), HeldOutCjk(), kana,
         {83, 26, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"hangul", CjkFonts("Noto Sans CJK KR", "Noto Serif CJK KR"), HeldOutCjk(), hangul,
         {113, 32, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"latin", LiberationFonts(), HeldOutLatin(), latin, {121, 50, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"digits", LiberationFonts(), HeldOutLatin(), digits, {17, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
}

// Any family word other than ARIAL gets the serif font. The path is shared with the Latin list but
// the label differs, and the null family means face 0.
FontSource ChainFont(const char* family)
{
    const FontSource& font = std::strcmp(family, "ARIAL") == 0 ? kLiberationSans : kLiberationSerif;
    return {font.path, nullptr, std::strcmp(family, "ARIAL") == 0 ? "LiberationSans" : "LiberationSerif"};
}

}  // namespace glyphs
