// InitializeLib/TerminateLib counting and configuration, SetDebugMode,
// IdentifyProductSetting and GetVeltroVersion.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/exports/engine_resets.h"
#include "imagelib/exports/lifecycle.h"
#include "imagelib/services/product_settings.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// The search restarts one character after each hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Marker line that is counted to tell how often the engines were reset; it has to match the logged
// text exactly.
const char* kResetLine = "Reset the algorithms (BGP, CDC, M2S, JPG, PCR) state.";

// Fixture for the ini-driven tests. The ini has to be in the folder before InitializeLib runs,
// because the debug word and path are checked straight after that call.
class LifecycleTest : public LibraryStateTest {
protected:
    // Debug output of the lifecycle into the test folder at the export level.
    void WriteIni(const std::string& extra = "")
    {
        folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=1\nDEBUGPATH=" + folder.path() + "\n" + extra);
    }
};

// The log grows through the whole test, so the counts are running totals: 1 after two openings and
// the first closing, 2 once the count falls to 0, 3 after one closing too many.
TEST_F(LifecycleTest, OnlyTheFirstOpeningAndLastClosingReset)
{
    WriteIni();
    EXPECT_EQ(InitializeLib("any"), 0);
    EXPECT_EQ(InitializeLib(nullptr), 0);
    EXPECT_EQ(GetInitializeStatus(), 2);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_EQ(Count(Log(), kResetLine), 1u);
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(GetInitializeStatus(), 0);
    EXPECT_EQ(Count(Log(), kResetLine), 2u);
    // Closing a closed library keeps the count at 0 and resets again.
    EXPECT_EQ(TerminateLib(), 0);
    EXPECT_EQ(GetInitializeStatus(), 0);
    EXPECT_EQ(Count(Log(), kResetLine), 3u);
    EXPECT_NE(Log().find("Out: TerminateLib, nKZInitializeCount = 0\n"), std::string::npos);
}

// The steps the lifecycle names in its log ("<list> step <name>"), in the order they
// ran, from the given offset of the log on.
std::vector<std::string> Steps(const std::string& log, size_t from = 0)
{
    std::vector<std::string> steps;
    // Each hit is the space before "step". The list name is the word in front of it, and the text
    // after the six characters of " step " up to the line end is the step name. "ResetEngineStates
    // step bgpRelease" becomes "ResetEngineStates:bgpRelease".
    for (size_t at = log.find(" step ", from); at != std::string::npos; at = log.find(" step ", at + 1)) {
        const size_t head = log.rfind(' ', at - 1) + 1, end = log.find('\n', at);
        steps.push_back(log.substr(head, at - head) + ":" + log.substr(at + 6, end - at - 6));
    }
    return steps;
}

// Compares whole vectors, so a missing, repeated or reordered step fails. A step added to either
// list in the library has to be added here at the same position.
TEST_F(LifecycleTest, EveryClosingReleasesTheCachesAndTheLastResetsEveryEngineInOrder)
{
    // Written by hand because WriteIni fixes the level at 1 and this test runs at level 2.
    folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=2\nDEBUGPATH=" + folder.path() + "\n");
    const std::vector<std::string> releases{"ReleaseEngineCaches:CPRTemplateDb", "ReleaseEngineCaches:FreeAllPools",
                                            "ReleaseEngineCaches:FreeMultiStreamList",
                                            "ReleaseEngineCaches:OrvelResetEngine"};
    const std::vector<std::string> resets{
        "ResetEngineStates:bgpRelease",     "ResetEngineStates:cdcResetCDC", "ResetEngineStates:m2sReset",
        "ResetEngineStates:cdcRelease",     "ResetEngineStates:jpgEncoderStop",
        "ResetEngineStates:jpgDecoderStop", "ResetEngineStates:pcrRelease",  "ResetEngineStates:jpgKZReset",
        "ResetEngineStates:jpgReset",       "ResetEngineStates:cfpReset(0)", "ResetEngineStates:cfpReset(1)",
        "ResetEngineStates:DropMultipleImageOutputs"};
    InitializeLib(nullptr);
    InitializeLib(nullptr);
    // Two openings, yet the reset list appears once: the second one only raises the count.
    EXPECT_EQ(Steps(Log()), resets);
    // Remembering the log length lets Steps skip everything logged before the next call.
    size_t seen = Log().size();
    TerminateLib();
    // The count goes from 2 to 1 here, so the caches are released but no engine is reset.
    EXPECT_EQ(Steps(Log(), seen), releases);
    seen = Log().size();
    TerminateLib();
    // The last closing runs both lists, releases first and resets after them.
    std::vector<std::string> closing = releases;
    closing.insert(closing.end(), resets.begin(), resets.end());
    EXPECT_EQ(Steps(Log(), seen), closing);
}

// Starting from -4, one opening must give 1 and not -3. Both orientation hooks must also be set
// after it.
TEST_F(LifecycleTest, ANegativeCountRestartsAtOne)
{
    SetInitializeStatus(-4);
    InitializeLib(nullptr);
    EXPECT_EQ(GetInitializeStatus(), 1);
    EXPECT_NE(GetDetectAngleHook(), nullptr);
    EXPECT_NE(GetDetectAngleCompanionHook(), nullptr);
}

// With no ini in the folder the level is 0 and the path falls back to the home directory. The
// folder staying empty shows that no log was made there.
TEST_F(LifecycleTest, WithoutIniTheLibraryStaysSilent)
{
    InitializeLib(nullptr);
    EXPECT_EQ(GetDebugLevel(), 0u);
    char home[kDebugPathMax];
    GetHomeDirectory(home, sizeof(home));
    EXPECT_STREQ(GetDebugPath(), home);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

struct IniWordCase {
    const char* name;
    // Each entry ends in a newline, since the DEBUGPATH line is appended directly behind it.
    const char* ini;
    uint32_t word;
};

class IniWordTest : public LifecycleTest, public ::testing::WithParamInterface<IniWordCase> {};

TEST_P(IniWordTest, DebugWordFromTheIni)
{
    folder.write(kVeltroIniName, std::string("[Veltro]\n") + GetParam().ini + "DEBUGPATH=" + folder.path() + "\n");
    InitializeLib(nullptr);
    EXPECT_EQ(GetDebugLevel(), GetParam().word);
}

// DEBUGIMAGE=1 adds bit 0x40000000 to a level other than 0, so 5 becomes 0x40000005; the value 2
// adds nothing. The negative level is kept as its 32-bit pattern: -2147483647 is 0x80000001.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWordTest,
    ::testing::Values(IniWordCase{"ImagesOn", "DEBUGLEVEL=5\nDEBUGIMAGE=1\n", 0x40000005},
                      IniWordCase{"ImagesOnlyWithExactlyOne", "DEBUGLEVEL=5\nDEBUGIMAGE=2\n", 5},
                      IniWordCase{"ImagesNeedALevel", "DEBUGLEVEL=0\nDEBUGIMAGE=1\n", 0},
                      IniWordCase{"TraceWord", "DEBUGLEVEL=-2147483647\n", 0x80000001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LifecycleTest, DebugPathGetsItsSlashAndHoldsTheLog)
{
    std::string logs = folder.file("logs");
    ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
    folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=1\nDEBUGPATH=" + logs + "\n");
    InitializeLib(nullptr);
    EXPECT_EQ(std::string(GetDebugPath()), logs + "/");
    std::string log = folder.read("logs/DebugLog.Log");
    // The location is the library's folder, not the log folder below it.
    EXPECT_NE(log.find("***** Location of Veltro : " + folder.path() + "/\n"), std::string::npos) << log;
    EXPECT_NE(log.find("***** Veltro version : 1, 1, 253, 0\n"), std::string::npos);
    EXPECT_NE(log.find("Out: Success, KZInitializeCount = 1, DebugLevel = 0x1\n"), std::string::npos);

    // Closing brings the count back to 0, so the next call is a first opening again. A path that
    // already ends in a slash must not get a second one.
    TerminateLib();
    folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=1\nDEBUGPATH=" + logs + "/\n");
    InitializeLib(nullptr);
    EXPECT_EQ(std::string(GetDebugPath()), logs + "/");
}

// The folder does not exist beforehand; SetDebugMode has to create it, open to its owner only.
TEST_F(LifecycleTest, SetDebugModeMakesAPrivateFolder)
{
    std::string dumps = folder.file("dumps");
    EXPECT_EQ(SetDebugMode(0x40000005, dumps.c_str()), 0);
    EXPECT_EQ(GetDebugLevel(), 0x40000005u);
    EXPECT_EQ(std::string(GetDebugPath()), dumps + "/");
    struct stat st;
    ASSERT_EQ(stat(dumps.c_str(), &st), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The old word was 0: location and version are logged into the new folder.
    EXPECT_NE(folder.read("dumps/DebugLog.Log").find("***** Veltro version : 1, 1, 253, 0\n"),
              std::string::npos);

    // With the word 0 no folder is made.
    EXPECT_EQ(SetDebugMode(0, folder.file("quiet").c_str()), 0);
    EXPECT_FALSE(folder.exists("quiet"));
}

TEST_F(LifecycleTest, SetDebugModeWithoutAPathUsesTheLibraryDirectory)
{
    EXPECT_EQ(SetDebugMode(5, ""), 0);
    EXPECT_EQ(std::string(GetDebugPath()), folder.path() + "/");

    // A null path is refused, unlike an empty one, and the word stays 5 instead of becoming 7.
    EXPECT_EQ(SetDebugMode(7, nullptr), SS_BITSUNSUPPORTED);
    EXPECT_EQ(GetDebugLevel(), 5u);

    std::filesystem::remove(folder.file("DebugLog.Log"));  // the location and version lines
    // Longer than the path buffer by the folder's own length and the slash. The call still returns
    // 0, but no path is left and the message below is dropped.
    std::string tooLong = folder.path() + "/" + std::string(kDebugPathMax, 'p');
    EXPECT_EQ(SetDebugMode(1, tooLong.c_str()), 0);
    EXPECT_EQ(GetDebugPath(), nullptr);
    MDBG(1, "", "", "nowhere\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(LifecycleTest, IdentifyProductSettingStoresTheProductCarrierSheetType)
{
    // A type other than 0 is stored first, so that reading 0 later proves the call replaced it.
    // With a first argument of 0 the function returns the stored type and ignores the second.
    m2sSetCarrierSheetType(1, 7);
    int64_t status = -99;
    EXPECT_EQ(IdentifyProductSetting("0A01FE11", nullptr, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m2sSetCarrierSheetType(0, 5), 0);  // the empty value store gives type 0
    EXPECT_EQ(IdentifyProductSetting(nullptr, nullptr, nullptr), 0);

    double tableValue = 0;
    GetProductSetting(nullptr, nullptr, 39, &tableValue);
    EXPECT_DOUBLE_EQ(tableValue, 12.7);
    EXPECT_EQ(m2sSetCarrierSheetType(1, 40), 0);  // 32 or more is stored as 0
    EXPECT_EQ(m2sSetCarrierSheetType(1, 31), 31);
}

// The data file is the caller's bytes, not text: with the export log on the entry line
// names its address and reads none of them (binary bytes with no zero would be read past).
TEST_F(LifecycleTest, IdentifyProductSettingLogsTheDataFileByItsAddress)
{
    WriteIni();
    ASSERT_EQ(InitializeLib(nullptr), 0);
    const std::vector<uint8_t> data(16, 0xA5);
    int64_t status = -99;
    EXPECT_EQ(IdentifyProductSetting("0A01FE11", const_cast<uint8_t*>(data.data()), &status), 0);
    EXPECT_EQ(status, 0);
    char named[64];
    // Builds the expected text with %p from the same pointer, so the test does not depend on where
    // the data lies.
    std::snprintf(named, sizeof named, "DataFile=%p\n", static_cast<const void*>(data.data()));
    EXPECT_NE(Log().find(named), std::string::npos) << Log();
    EXPECT_EQ(TerminateLib(), 0);
}

TEST_F(LifecycleTest, EngineResetsClearTheCarrierSheetButKeepItsType)
{
    m2sSetCarrierSheetType(1, 9);
    cdcsSettings().CSRecognition.IsCarrierSheet = 9;
    ResetEngineStates();
    EXPECT_EQ(cdcsIsCarrierSheet(), 0);
    EXPECT_EQ(m2sSetCarrierSheetType(0, 0), 9);
    // The type outlives the engine reset, so it is put back to 0 by hand.
    m2sSetCarrierSheetType(1, 0);
}

// The result counts the bytes written with the closing zero: 12 characters give 13, and size 5
// leaves room for "1, 1". Size 1 holds only the zero and returns 0.
TEST(VeltroVersionTest, TextIsCutToTheBuffer)
{
    struct Case {
        int32_t size;
        int32_t result;
        const char* text;
    };
    for (const Case& c : {Case{64, 13, "1, 1, 253, 0"}, Case{13, 13, "1, 1, 253, 0"},
                          Case{5, 5, "1, 1"}, Case{2, 2, "1"}, Case{1, 0, ""}}) {
        char buffer[64];
        // The filler makes a write behind the given size visible.
        std::memset(buffer, 'z', sizeof(buffer));
        EXPECT_EQ(GetVeltroVersion(c.size, buffer), c.result) << c.size;
        EXPECT_STREQ(buffer, c.text);
        // For size 64 the index would lie outside the array.
        if (c.size < 64) {
            EXPECT_EQ(buffer[c.size], 'z') << "wrote past the buffer";
        }
    }
    char untouched = 'u';
    EXPECT_EQ(GetVeltroVersion(0, &untouched), 0);
    EXPECT_EQ(GetVeltroVersion(-3, &untouched), 0);
    EXPECT_EQ(untouched, 'u');
    EXPECT_EQ(GetVeltroVersion(8, nullptr), 0);
}

}  // namespace
