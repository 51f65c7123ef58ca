// Reading Debug.conf and QVLLD.conf (the driver's reader, and the image library's of
// Debug.conf): bad lines and values fall back to the defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "build_settings.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"
#include "imagelib/services/debug_conf_reader.h"
#include "imagelib/services/logger.h"
#include "temp_folder.h"

namespace {

struct DebugConfCase {
    const char* name;
    std::string text;
    DWORD dwLevel;
    DWORD dwBuffered;
    std::string savePath;
};

void PrintTo(const DebugConfCase& c, std::ostream* os) { *os << c.name; }

class DebugConfLines : public ::testing::TestWithParam<DebugConfCase> {};

const std::string kDefaultSave = "/default/";

} // namespace

TEST_P(DebugConfLines, GiveTheValueOrTheDefault)
{
    TempFolder temp;
    const DebugConfCase& c = GetParam();
    WriteTextFile(temp.path("Debug.conf"), c.text);
    DebugConfig config{0, 1, kDefaultSave};
    ReadDebugConf(temp.path("Debug.conf"), &config);
    EXPECT_EQ(config.dwDebugLevel, c.dwLevel);
    EXPECT_EQ(config.dwBufferedLog, c.dwBuffered);
    EXPECT_EQ(config.savePath, c.savePath);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DebugConfLines,
    ::testing::Values(
        DebugConfCase{"Empty", "", 0, 1, kDefaultSave},
        DebugConfCase{"AllKeys", "DebugLevel 3\nBufferedLog 0\nSavePath /var/tmp/x/\n", 3, 0, "/var/tmp/x/"},
        DebugConfCase{"SlashAppended", "SavePath /var/tmp/x\n", 0, 1, "/var/tmp/x/"},
        DebugConfCase{"BlanksTabsAndCrLf", "\t DebugLevel\t7  \r\n\n   \nLLDScanRealRaw 1\n", 7, 1, kDefaultSave},
        DebugConfCase{"KeysAreCaseSensitive", "debuglevel 3\nDEBUGLEVEL 4\n", 0, 1, kDefaultSave},
        DebugConfCase{"KeyWithoutValueDoesNotEatNextLine", "DebugLevel\nBufferedLog 0\n", 0, 0, kDefaultSave},
        DebugConfCase{"NotDecimal", "DebugLevel 12abc\nBufferedLog 0x1\n", 0, 1, kDefaultSave},
        DebugConfCase{"Negative", "DebugLevel -1\n", 0, 1, kDefaultSave},
        DebugConfCase{"Largest", "DebugLevel 4294967295\n", 4294967295u, 1, kDefaultSave},
        DebugConfCase{"BeyondThirtyTwoBits", "DebugLevel 4294967296\n", 0, 1, kDefaultSave},
        DebugConfCase{"NoFinalNewline", "DebugLevel 9", 9, 1, kDefaultSave},
        DebugConfCase{"OverlongLineIsPassedOver", "DebugLevel 5 " + std::string(5000, 'x') + "\nBufferedLog 0\n", 0,
                      0, kDefaultSave},
        // 245 characters plus '/' plus "QVDrv.txt" is 255: still fits.
        DebugConfCase{"SavePathJustFits", "SavePath /" + std::string(244, 'a') + "\n", 0, 1,
                      "/" + std::string(244, 'a') + "/"},
        DebugConfCase{"SavePathTooLong", "SavePath /" + std::string(245, 'a') + "\n", 0, 1, kDefaultSave},
        DebugConfCase{"WordOverMaximumIsPassedOver", "SavePath /" + std::string(400, 'a') + "\nDebugLevel 2\n",
                      2, 1, kDefaultSave},
        // A folder's name may hold blanks: SavePath is the rest of its line, its ends trimmed.
        DebugConfCase{"SavePathWithBlanks", "SavePath \t/srv/scan logs/a\tb \t\r\n", 0, 1, "/srv/scan logs/a\tb/"},
        DebugConfCase{"SavePathOfBlanksOnly", "SavePath  \t \r\n", 0, 1, kDefaultSave},
        DebugConfCase{"SavePathWithBlanksJustFits", "SavePath /" + std::string(121, 'a') + " " + std::string(122, 'b'),
                      0, 1, "/" + std::string(121, 'a') + " " + std::string(122, 'b') + "/"},
        DebugConfCase{"SavePathWithBlanksTooLong", "SavePath /" + std::string(122, 'a') + " " + std::string(122, 'b'),
                      0, 1, kDefaultSave},
        // Any other value is one word: a line with more is passed over, never taken in part.
        DebugConfCase{"WordsAfterAValue", "DebugLevel 3 # trace\nBufferedLog 0 1\nDebugLevel\t4\t\r\n", 4, 1,
                      kDefaultSave}),
    [](const ::testing::TestParamInfo<DebugConfCase>& info) { return info.param.name; });

TEST(DebugConf, MissingFileLeavesDefaults)
{
    DebugConfig config{4, 1, kDefaultSave};
    ReadDebugConf("/nonexistent-folder/Debug.conf", &config);
    EXPECT_EQ(config.dwDebugLevel, 4u);
    EXPECT_EQ(config.savePath, kDefaultSave);
}

TEST(DriverConf, FirstFolderThatHoldsTheFileWins)
{
    TempFolder temp;
    DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    struct Case {
        const char* first;  // null: no file
        const char* second;
        DWORD dwReset;
        DWORD dwTimeout;
    } cases[] = {
        {nullptr, nullptr, 0, 0},
        {"ResetUSB 1\nResetUSBTimeout 500000\n", "ResetUSB 2\n", 1, 500000},
        {nullptr, "ResetUSB 2\nResetUSBTimeout 7\n", 2, 7},
        {"ResetUSB yes\nResetUSBTimeout -5\n", "ResetUSB 2\n", 0, 0}, // bad values in the file that opened
    };
    for (const Case& c : cases) {
        unlink((folders.confFirst + "QVLLD.conf").c_str());
        unlink((folders.confSecond + "QVLLD.conf").c_str());
        if (c.first) WriteTextFile(folders.confFirst + "QVLLD.conf", c.first);
        if (c.second) WriteTextFile(folders.confSecond + "QVLLD.conf", c.second);
        DWORD dwReset = 0, dwTimeout = 0;
        ReadDriverConf(folders, &dwReset, &dwTimeout);
        EXPECT_EQ(dwReset, c.dwReset) << (c.first ? c.first : "(none)");
        EXPECT_EQ(dwTimeout, c.dwTimeout) << (c.first ? c.first : "(none)");
    }
}

namespace {

// What a reader does with a value: uses it (why null), or passes over it (no value:
// the key keeps what it had) or caps it, with a log line giving why.
struct Taken {
    std::optional<std::string> value;
    const char* why;
};

Taken Used(const std::string& value) { return {value, nullptr}; }
Taken Passed(const char* why) { return {std::nullopt, why}; }

const char* const kNotDecimal = "not a decimal number, passed over";
const char* const kNotNumber = "not a number, passed over";
const char* const kOver32Bits = "over 4294967295, passed over";
const char* const kOutsideSigned = "outside -2147483648 to 2147483647, passed over";
const char* const kOver10Digits = "more than 10 decimal digits, passed over";
const char* const kOver8HexDigits = "more than 8 hexadecimal digits, passed over";
const char* const kWordsAfter = "words after the value, passed over";
const Taken kCapped{"10000000", "over 10000000, the most it takes: 10000000 used"};

// The value rules of the two readers: the driver's decimal keys (digits alone, 32 bits;
// the reset wait caps what is over 10 s), the image library's decimal (signed 32 bits),
// number (ParseNumber's shapes), the text of SavePath (the rest of its line) and any other
// text (one word).
enum class Rule { Decimal, Capped, Signed, Number, Folder, Word };

// How a value written in one shape is taken under each rule.
struct ValueShape {
    const char* name;
    std::string value;  // the word as written ("" for a key alone)
    size_t lineBytes;   // blanks between key and value make the line this long (0: one)
    std::string shown;  // the value as the log line shows it ("": as written)
    const char* flaw;   // a line no rule takes, and why; else the rules' outcomes:
    Taken decimal, capped, signedDecimal, number;
    bool blOneWord = true;  // a folder takes the words after the first, a word does not
};

ValueShape Flawed(const char* name, const std::string& value, size_t lineBytes, const std::string& shown,
                  const char* flaw)
{
    return {name, value, lineBytes, shown, flaw, {}, {}, {}, {}};
}

ValueShape Whole(const char* name, const std::string& value, Taken decimal, Taken capped, Taken signedDecimal,
                 Taken number, size_t lineBytes = 0, const std::string& shown = "")
{
    return {name, value, lineBytes, shown, nullptr, decimal, capped, signedDecimal, number};
}

// A number and more words after it: only a folder takes them.
ValueShape WordsAfter(const char* name, const std::string& value, const std::string& shown = "")
{
    ValueShape shape = Whole(name, value, Passed(kWordsAfter), Passed(kWordsAfter), Passed(kWordsAfter),
                             Passed(kWordsAfter), 0, shown);
    shape.blOneWord = false;
    return shape;
}

// A plain decimal number that every rule uses as written (the number rule up to 10 digits).
ValueShape Plain(const char* name, const std::string& value, size_t lineBytes = 0)
{
    return Whole(name, value, Used("2000000"), Used("2000000"), Used("2000000"), Used("2000000"), lineBytes);
}

// Neither decimal rule takes it.
ValueShape NoDecimal(const char* name, const std::string& value, Taken number)
{
    return Whole(name, value, Passed(kNotDecimal), Passed(kNotDecimal), Passed(kNotDecimal), number);
}

const std::string k40Zeros(40, '0');

const ValueShape kValueShapes[] = {
    Plain("Plain", "2000000"),
    Plain("LineOf1023Bytes", "2000000", 1023),
    Flawed("LineOf1024Bytes", "2000000", 1024, "200000", "a line over 1023 bytes, passed over"),
    Plain("CrLfEnd", "2000000\r"),
    Plain("LeadingZeros", "0002000000"),
    Whole("WordOf255WithLeadingZeros", std::string(248, '0') + "2000000", Used("2000000"), Used("2000000"),
          Used("2000000"), Passed(kOver10Digits), 0, k40Zeros + "... (255 characters)"),
    Flawed("WordOf256", std::string(249, '0') + "2000000", 0, k40Zeros + "... (256 characters)",
           "a value over 255 characters, passed over"),
    Flawed("WordOf257", std::string(249, '0') + "02000000", 0, k40Zeros + "... (257 characters)",
           "a value over 255 characters, passed over"),
    Flawed("NulInTheNumber", std::string("2\0" "000000", 8), 0, "2\\0000000", "a NUL byte in the line, passed over"),
    Flawed("NoValue", "", 0, "", "no value, passed over"),
    Whole("AtTheResetWaitCap", "10000000", Used("10000000"), Used("10000000"), Used("10000000"), Used("10000000")),
    Whole("OverTheResetWaitCap", "10000001", Used("10000001"), kCapped, Used("10000001"), Used("10000001")),
    Whole("LargestSigned", "2147483647", Used("2147483647"), kCapped, Used("2147483647"), Used("2147483647")),
    Whole("OverSigned", "2147483648", Used("2147483648"), kCapped, Passed(kOutsideSigned), Used("2147483648")),
    Whole("SmallestSigned", "-2147483648", Passed(kNotDecimal), Passed(kNotDecimal), Used("-2147483648"),
          Passed(kNotNumber)),
    Whole("UnderSigned", "-2147483649", Passed(kNotDecimal), Passed(kNotDecimal), Passed(kOutsideSigned),
          Passed(kNotNumber)),
    Whole("Largest32Bits", "4294967295", Used("4294967295"), kCapped, Passed(kOutsideSigned), Used("4294967295")),
    Whole("Over32Bits", "4294967296", Passed(kOver32Bits), kCapped, Passed(kOutsideSigned), Passed(kOver32Bits)),
    Whole("ElevenDigits", "99999999999", Passed(kOver32Bits), kCapped, Passed(kOutsideSigned),
          Passed(kOver10Digits)),
    Whole("Negative", "-1", Passed(kNotDecimal), Passed(kNotDecimal), Used("-1"), Passed(kNotNumber)),
    NoDecimal("PlusSign", "+5", Passed(kNotNumber)),
    NoDecimal("TrailingLetters", "500000abc", Passed(kNotNumber)),
    NoDecimal("Hex", "0x1F", Used("31")),
    NoDecimal("LargestHex", "0xFFFFFFFF", Used("4294967295")),
    NoDecimal("NineHexDigits", "0x000000001", Passed(kOver8HexDigits)),
    NoDecimal("LoneHexPrefix", "0x", Passed(kNotNumber)),
    Plain("BlanksAfter", "2000000 \t \r"),
    WordsAfter("WordAfter", "2000000 1"),
    WordsAfter("CommentAfter", "2000000\t# two seconds", "2000000?# two seconds"),
    WordsAfter("WordAfterBlanksAndCrLf", "2000000  x \r"),
};

// A key of one reader, read as that reader reads it: the value used and every log line
// its file gave.
struct ConfigKey {
    const char* reader;
    const char* file;
    const char* key;
    Rule rule;
    std::string unset;  // the value when the line is passed over
    std::function<std::string(const std::string& text, const DebugFolders&, std::string* notes)> read;
};

// Sets the log up from these files and stops it again; the log's text.
std::string LogOfSetUp(const DebugFolders& folders, const std::string& debugConf, const std::string& qvlldConf)
{
    WriteTextFile(folders.drvLog + "Debug.conf", debugConf);
    WriteTextFile(folders.confFirst + "QVLLD.conf", qvlldConf);
    unlink((folders.drvLog + "QVDrv.txt").c_str());
    SetDebugFoldersForTesting(folders);
    InitializeDbg(nullptr);
    TerminateDbg();
    gdwDebugLevel = 0;
    szLogFile[0] = '\0';
    ResetDebugFolders();
    return ReadTextFile(folders.drvLog + "QVDrv.txt");
}

// QVLLD.conf is read by the log's set-up, and told in its log.
std::string ReadQvlldKey(const std::string& text, const DebugFolders& folders, std::string* notes, const DWORD* pdwKey)
{
    *notes = LogOfSetUp(folders, "DebugLevel 1\nBufferedLog 0\n", text);
    return std::to_string(*pdwKey);
}

std::string ReadDebugConfKey(const std::string& text, const DebugFolders& folders, std::string* notes,
                             DWORD DebugConfig::*member)
{
    WriteTextFile(folders.drvLog + "Debug.conf", text);
    DebugConfig config{77, 77, "/default/"};
    ReadDebugConf(folders.drvLog + "Debug.conf", &config,
                  [notes](const char* note) { *notes += note + std::string("\n"); });
    return std::to_string(config.*member);
}

// The image library's reader, with its log at the configuration reader's level.
std::string ReadLibraryKey(const std::string& text, const DebugFolders& folders, std::string* notes, const char* key,
                           int32_t type)
{
    WriteTextFile(folders.drvLog + "Debug.conf", text);
    const std::string log = folders.drvLog + "DebugLog.Log";
    unlink(log.c_str());
    SetDebugLevel(kLogConfig & kDebugLevelMask);
    SetDebugPath(folders.drvLog.c_str());
    char value[300];
    const int64_t result = ReadDebugConfFrom((folders.drvLog + "Debug.conf").c_str(), key, value, type, sizeof value);
    SetDebugLevel(0);
    EXPECT_EQ(result, 0) << key;
    *notes = ReadTextFile(log);
    if (type == kDebugConfText) return value;
    int32_t number;
    std::memcpy(&number, value, sizeof number);
    return type == kDebugConfDecimal ? std::to_string(number) : std::to_string(uint32_t(number));
}

using Notes = std::string*;
const ConfigKey kConfigKeys[] = {
    {"driver", "QVLLD.conf", "ResetUSBTimeout", Rule::Capped, "0",
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadQvlldKey(t, f, n, &dwResetUSBTimeout); }},
    {"driver", "QVLLD.conf", "ResetUSB", Rule::Decimal, "0",
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadQvlldKey(t, f, n, &dwResetUSB); }},
    {"driver", "Debug.conf", "DebugLevel", Rule::Decimal, "77",
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadDebugConfKey(t, f, n, &DebugConfig::dwDebugLevel);
     }},
    {"driver", "Debug.conf", "BufferedLog", Rule::Decimal, "77",
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadDebugConfKey(t, f, n, &DebugConfig::dwBufferedLog);
     }},
    {"library", "Debug.conf", "DebugLevel", Rule::Signed, "0",
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadLibraryKey(t, f, n, "DebugLevel", kDebugConfDecimal);
     }},
    {"library", "Debug.conf", "Mask", Rule::Number, "0",
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadLibraryKey(t, f, n, "Mask", kDebugConfNumber); }},
    {"library", "Debug.conf", "SavePath", Rule::Folder, "",
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadLibraryKey(t, f, n, "SavePath", kDebugConfText);
     }},
    {"library", "Debug.conf", "Name", Rule::Word, "",
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadLibraryKey(t, f, n, "Name", kDebugConfText); }},
};

std::string Trimmed(const std::string& value) { return value.substr(0, value.find_last_not_of(" \t\r") + 1); }

Taken Expected(const ValueShape& c, Rule rule)
{
    if (c.flaw) return Passed(c.flaw);
    switch (rule) {
    case Rule::Decimal: return c.decimal;
    case Rule::Capped: return c.capped;
    case Rule::Signed: return c.signedDecimal;
    case Rule::Number: return c.number;
    case Rule::Folder: break;
    case Rule::Word:
        if (!c.blOneWord) return Passed(kWordsAfter);
        break;
    }
    return Used(Trimmed(c.value));
}

std::string KeyLine(const std::string& key, const ValueShape& c)
{
    std::string line = key + " ";
    if (c.lineBytes > line.size() + c.value.size()) line.append(c.lineBytes - line.size() - c.value.size(), ' ');
    return line + c.value;
}

} // namespace

// Every shape a value may be written in, for every key of both readers of these files
// (the driver's and the image library's): the value is used whole, capped, or passed
// over, and what is not used whole has its log line.
TEST(ConfigValues, EachShapeIsUsedWholeCappedOrPassedOverWithALogLine)
{
    TempFolder temp;
    const DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    for (const ConfigKey& k : kConfigKeys) {
        for (const ValueShape& c : kValueShapes) {
            const std::string line = KeyLine(k.key, c);
            if (c.lineBytes) {
                ASSERT_EQ(line.size(), c.lineBytes) << c.name;
            }
            const Taken want = Expected(c, k.rule);
            const std::string where = std::string(k.reader) + " " + k.key + " " + c.name;
            std::string notes;
            // A line before and after: only this line's value is judged.
            EXPECT_EQ(k.read("Other 1\n" + line + "\nOther 2\n", folders, &notes), want.value.value_or(k.unset))
                << where;
            const std::string prefix = std::string(k.file) + ": ";
            if (!want.why) {
                EXPECT_EQ(notes.find(prefix), std::string::npos) << where << "\n" << notes;
            } else {
                const std::string shown = c.shown.empty() ? Trimmed(c.value) : c.shown;
                const std::string note = prefix + k.key + (shown.empty() ? "" : " ") + shown + ": " + want.why;
                EXPECT_NE(notes.find(note), std::string::npos) << where << ": want " << note << "\n" << notes;
            }
        }
    }
}

// The log is not up while Debug.conf is read: what it passes over is told once it is.
TEST(DriverConf, DebugConfNotesReachTheLog)
{
    TempFolder temp;
    const DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    const std::string log = LogOfSetUp(
        folders, "DebugLevel 1\nBufferedLog 0\nBufferedLog -1\nSavePath /" + std::string(300, 'a') + "\n", "");
    EXPECT_NE(log.find("Debug.conf: BufferedLog -1: not a decimal number, passed over"), std::string::npos) << log;
    EXPECT_NE(log.find("Debug.conf: SavePath /" + std::string(39, 'a') +
                       "... (301 characters): a value over 255 characters, passed over"),
              std::string::npos)
        << log;
}

// A line is cut by the bytes read, not by strlen: a NUL early in an over-long line must
// not turn the line's tail into a line of its own.
TEST(DriverConf, OverlongLineWithANulStaysOneLine)
{
    TempFolder temp;
    DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    for (size_t nulAt : {size_t(0), size_t(5), size_t(1021), size_t(1022)}) {
        // The tail starts right after the 1,023 bytes the reader keeps of a line.
        std::string line(1023, 'x');
        line[nulAt] = '\0';
        line += " ResetUSB 7";
        WriteTextFile(folders.confFirst + "QVLLD.conf", line + "\nResetUSBTimeout 9\n");
        DWORD dwReset = 0, dwTimeout = 0;
        ReadDriverConf(folders, &dwReset, &dwTimeout);
        EXPECT_EQ(dwReset, 0u) << "NUL at " << nulAt;
        EXPECT_EQ(dwTimeout, 9u) << "NUL at " << nulAt;
    }
}

// QVLLD.conf is looked up in the system folder ("/etc/sane.d/") before the local one.
TEST(DebugFolderSettings, ShippedSearchOrderIsSystemThenLocal)
{
    ResetDebugFolders();
    EXPECT_EQ(GetDebugFolders().drvLog, PELVOX_DRVLOG_DIR);
    EXPECT_EQ(GetDebugFolders().confFirst, PELVOX_CONF_DIR_2);
    EXPECT_EQ(GetDebugFolders().confSecond, PELVOX_CONF_DIR_1);
}
