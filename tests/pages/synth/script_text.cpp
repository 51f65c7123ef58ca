/*
 * Sets random Chinese, Japanese or Korean text into a box. The lists are split once into UTF-8
 * characters, ScriptWord joins random ones into short words, and FillScriptColumn draws words
 * until each line is full. A character that stands twice in a list comes up twice as often.
 */
#include "tests/pages/synth/script_text.h"

#include <string>
#include <vector>

namespace pelvox::synth {
namespace {

const char kChinese[] =
    "的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑性通目华报立马命张活难神数件安表原车白应路期叫死常提感金何更反合放做系计或司利受光王果亲界及今京务制解各任至清物台象记边共风战干接它许八特觉望直服毛林题建南度统色字请交爱让认算论百吃义科怎元社术结六功指思非流每青管夫连远资队跟带花快条院变联言权往展该领传近留红治决周保达办运武半候七必城父强步完革深区即求品士转量空甚众技轻程告江语英基派满式李息写呢识极令黄德收脸钱党倒未持取设始版双历越史商千片容研像找友孩站广改议形委早房音火际则首单据导影失拿网香似斯专石若兵弟谁校读志飞观争究包组造落视济喜离虽坏兴注片";
const char kJapanese[] =
    "のにはをたがでてとしれさあるいもなかうすこからまつりょくきおよんけだやめせわちえみっどじゅそほひばってねシステムデータファイルサービスコンピュータ日本語文書会社年月日時間東京大学先生"
    "生活仕事電話番号住所名前届出確認申請書類受付窓口担当部署連絡事項会議資料報告以上下記通知";
const char kHangul[] =
    "가나다라마바사아자차카타파하고노도로모보소오조초코토포호구누두루무부수우주추쿠투푸후기니디리미비시이지치키티피히"
    "한국어문서회사대학교선생님전화번호주소이름확인신청서류접수창구담당부서연락사항회의자료보고통지년월일시간우리나라사람";

// The code points of a UTF-8 list, each as its own string.
std::vector<std::string> Characters(const char* list)
{
    std::vector<std::string> out;
    for (const char* p = list; *p;) {
        // The lead byte tells the length: 0xE4 starts a 3-byte character. The lists must be valid
        // UTF-8, or p would step out of line with the characters.
        const unsigned char b = static_cast<unsigned char>(*p);
        const int n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        out.emplace_back(p, n);
        p += n;
    }
    return out;
}

const std::vector<std::string>& CharactersOf(Script script)
{
    // Built on the first call and only read afterwards; C++ runs this initialisation once even
    // when several page threads arrive together.
    static const std::vector<std::string> chinese = Characters(kChinese), japanese = Characters(kJapanese),
                                          hangul = Characters(kHangul);
    // Any script other than Korean or Japanese gets the Chinese list.
    return script == Script::kHangul ? hangul : script == Script::kJapanese ? japanese : chinese;
}

// A word: one to four characters, Korean words ending now and then in a full stop.
std::string ScriptWord(PageRandom& r, Script script)
{
    const auto& chars = CharactersOf(script);
    std::string w;
    for (int n = 1 + r.Below(4); n > 0; --n) w += chars[r.Below(int(chars.size()))];
    if (r.Chance(0.1)) w += script == Script::kHangul ? "." : "\xE3\x80\x82";   // ideographic full stop
    return w;
}

}  // namespace

void FillScriptColumn(Plane& ink, Typesetter& t, PageRandom& r, Script script, int x0, int x1, int y0, int y1)
{
    const int gap = script == Script::kHangul ? std::max(2, t.Width(" ")) : 0;
    // The first baseline lies one ascent below y0, so the text starts inside the box. The end test
    // looks at the baseline alone.
    for (int base = y0 + t.Ascent(); base < y1; base += t.LineHeight()) {
        // The loop step still moves the baseline, so a skipped line stays blank.
        if (r.Chance(0.08)) continue;   // paragraph break
        for (int x = x0;;) {
            const std::string w = ScriptWord(r, script);
            const int width = t.Width(w);
            // The word that does not fit is dropped, though its random draws are spent.
            if (x + width > x1) break;
            t.Draw(ink, x, base, w);
            x += width + gap;
        }
    }
}

}  // namespace pelvox::synth
