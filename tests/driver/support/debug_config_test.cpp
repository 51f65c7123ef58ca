// Reading Debug.conf and QVLLD.conf: bad lines and values fall back to the defaults.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "build_settings.h"
#include "driver/support/debug_config.h"
#include "driver/support/debug_log.h"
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
                      2, 1, kDefaultSave}),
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

// How a value written in one shape is taken.
struct ValueShape {
    const char* name;
    std::string value;    // the word as written ("" for a key alone)
    size_t lineBytes;     // blanks between key and value make the line this long (0: one)
    enum { Number, TooLarge, Flawed } kind;
    DWORD dwNumber;       // Number: the number written
    std::string shown;    // Flawed, TooLarge: the value as the log line shows it
    const char* why;      // Flawed: why it is passed over
};

const std::string k249Zeros(249, '0');

const ValueShape kValueShapes[] = {
    {"Plain", "2000000", 0, ValueShape::Number, 2000000, "", nullptr},
    {"LineOf1023Bytes", "2000000", 1023, ValueShape::Number, 2000000, "", nullptr},
    {"LineOf1024Bytes", "2000000", 1024, ValueShape::Flawed, 0, "200000", "a line over 1023 bytes, passed over"},
    {"CrLfEnd", "2000000\r", 0, ValueShape::Number, 2000000, "", nullptr},
    {"LeadingZeros", "0002000000", 0, ValueShape::Number, 2000000, "", nullptr},
    {"WordOf255WithLeadingZeros", std::string(248, '0') + "2000000", 0, ValueShape::Number, 2000000, "", nullptr},
    {"WordOf256", k249Zeros + "2000000", 0, ValueShape::Flawed, 0,
     std::string(40, '0') + "... (256 characters)", "a word over 255 characters, passed over"},
    {"WordOf257", k249Zeros + "02000000", 0, ValueShape::Flawed, 0,
     std::string(40, '0') + "... (257 characters)", "a word over 255 characters, passed over"},
    {"NulInTheNumber", std::string("2\0" "000000", 8), 0, ValueShape::Flawed, 0, "2\\0000000",
     "a NUL byte in the line, passed over"},
    {"AtTheResetWaitCap", "10000000", 0, ValueShape::Number, 10000000, "", nullptr},
    {"OverTheResetWaitCap", "10000001", 0, ValueShape::Number, 10000001, "10000001", nullptr},
    {"Largest32Bits", "4294967295", 0, ValueShape::Number, 4294967295u, "4294967295", nullptr},
    {"Over32Bits", "4294967296", 0, ValueShape::TooLarge, 0, "4294967296", nullptr},
    {"ElevenDigits", "99999999999", 0, ValueShape::TooLarge, 0, "99999999999", nullptr},
    {"Negative", "-1", 0, ValueShape::Flawed, 0, "-1", "not a decimal number, passed over"},
    {"TrailingLetters", "500000abc", 0, ValueShape::Flawed, 0, "500000abc", "not a decimal number, passed over"},
    {"PlusSign", "+5", 0, ValueShape::Flawed, 0, "+5", "not a decimal number, passed over"},
    {"NoValue", "", 0, ValueShape::Flawed, 0, "", "no value, passed over"},
};

// A decimal key of the driver's configuration files, read as the driver reads it: the
// value used and every log line its file gave.
struct DecimalKey {
    const char* file;
    const char* key;
    std::optional<DWORD> cap;
    DWORD dwUnset; // the value when the line is passed over
    std::function<DWORD(const std::string& text, const DebugFolders&, std::string* notes)> read;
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
DWORD ReadQvlldKey(const std::string& text, const DebugFolders& folders, std::string* notes, const DWORD* pdwKey)
{
    *notes = LogOfSetUp(folders, "DebugLevel 1\nBufferedLog 0\n", text);
    return *pdwKey;
}

DWORD ReadDebugConfKey(const std::string& text, const DebugFolders& folders, std::string* notes,
                       DWORD DebugConfig::*member)
{
    WriteTextFile(folders.drvLog + "Debug.conf", text);
    DebugConfig config{77, 77, "/default/"};
    ReadDebugConf(folders.drvLog + "Debug.conf", &config,
                  [notes](const char* note) { *notes += note + std::string("\n"); });
    return config.*member;
}

using Notes = std::string*;
const DecimalKey kDecimalKeys[] = {
    {"QVLLD.conf", "ResetUSBTimeout", kResetUSBTimeoutMaxUs, 0,
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadQvlldKey(t, f, n, &dwResetUSBTimeout); }},
    {"QVLLD.conf", "ResetUSB", std::nullopt, 0,
     [](const std::string& t, const DebugFolders& f, Notes n) { return ReadQvlldKey(t, f, n, &dwResetUSB); }},
    {"Debug.conf", "DebugLevel", std::nullopt, 77,
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadDebugConfKey(t, f, n, &DebugConfig::dwDebugLevel);
     }},
    {"Debug.conf", "BufferedLog", std::nullopt, 77,
     [](const std::string& t, const DebugFolders& f, Notes n) {
         return ReadDebugConfKey(t, f, n, &DebugConfig::dwBufferedLog);
     }},
};

std::string KeyLine(const std::string& key, const ValueShape& c)
{
    std::string line = key + " ";
    if (c.lineBytes > line.size() + c.value.size()) line.append(c.lineBytes - line.size() - c.value.size(), ' ');
    return line + c.value;
}

} // namespace

// Every shape a value may be written in, for every decimal key of both files: the value
// is used whole, capped, or passed over, and what is not used whole has its log line.
TEST(DriverConf, EachValueShapeIsUsedWholeCappedOrPassedOverWithALogLine)
{
    TempFolder temp;
    const DebugFolders folders{temp.MakeFolder("drvlog"), temp.MakeFolder("etc"), temp.MakeFolder("local")};
    for (const DecimalKey& k : kDecimalKeys) {
        for (const ValueShape& c : kValueShapes) {
            const std::string line = KeyLine(k.key, c);
            if (c.lineBytes) {
                ASSERT_EQ(line.size(), c.lineBytes) << c.name;
            }
            DWORD dwWant = k.dwUnset;
            std::string why;
            if (c.kind == ValueShape::Flawed) {
                why = c.why;
            } else if (k.cap && (c.kind == ValueShape::TooLarge || c.dwNumber > *k.cap)) {
                dwWant = *k.cap;
                why = "over " + std::to_string(*k.cap) + ", the most it takes: " + std::to_string(*k.cap) + " used";
            } else if (c.kind == ValueShape::TooLarge) {
                why = "over 4294967295, passed over";
            } else {
                dwWant = c.dwNumber;
            }
            std::string notes;
            // A line before and after: only this line's value is judged.
            const DWORD dwGot = k.read("Other 1\n" + line + "\nOther 2\n", folders, &notes);
            EXPECT_EQ(dwGot, dwWant) << k.key << " " << c.name;
            const std::string prefix = std::string(k.file) + ": ";
            if (why.empty()) {
                EXPECT_EQ(notes.find(prefix), std::string::npos) << k.key << " " << c.name << "\n" << notes;
            } else {
                const std::string note = prefix + k.key + (c.shown.empty() ? "" : " ") + c.shown + ": " + why;
                EXPECT_NE(notes.find(note), std::string::npos)
                    << k.key << " " << c.name << ": want " << note << "\n" << notes;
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
                       "... (301 characters): a word over 255 characters, passed over"),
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
