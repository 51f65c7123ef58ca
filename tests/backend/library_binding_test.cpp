// Which driver file is loaded for the libusb versions found, and the loader fallback.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"

namespace {

const std::string kDriverDir = FAKE_DRIVER_DIR;

// One load attempt: the libusb flags, the model name and the two folders searched. A null folder
// stands for kDriverDir.
struct LoadCase {
    const char* label;
    int libusb10, libusb01;
    const char* model;
    const char* folder1;
    const char* folder2;
    const char* loadedFrom;  // nullptr: nothing loads
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class DriverFileChoice : public testing::TestWithParam<LoadCase> {
protected:
    void TearDown() override
    {
        // Runs even when an assertion ends the test early. The folder entries must go back to
        // their saved pointers, because the strings they were set to are locals of the test body
        // and are gone by now.
        FreeLLD();
        g_bSupportLibusb_1_0 = 0;
        g_bSupportLibusb_0_1 = 0;
        g_LibraryFolders[0] = saved_[0];
        g_LibraryFolders[1] = saved_[1];
    }
    // Filled when the fixture is constructed, before the test body replaces the folders.
    const char* saved_[2] = {g_LibraryFolders[0], g_LibraryFolders[1]};
};

TEST_P(DriverFileChoice, TriesTheNamesOfTheFoundLibusbVersions)
{
    const LoadCase& c = GetParam();
    g_bSupportLibusb_1_0 = c.libusb10;
    g_bSupportLibusb_0_1 = c.libusb01;
    // Named locals, since g_LibraryFolders holds bare pointers and the text must outlive the
    // LoadLLD call.
    const std::string folder1 = c.folder1 ? c.folder1 : kDriverDir;
    const std::string folder2 = c.folder2 ? c.folder2 : kDriverDir;
    g_LibraryFolders[0] = folder1.c_str();
    g_LibraryFolders[1] = folder2.c_str();

    const int loaded = LoadLLD(c.model);
    ASSERT_EQ(loaded, c.loadedFrom ? 1 : 0);
    if (!c.loadedFrom) {
        EXPECT_EQ(g_hDLL, nullptr);
        return;
    }
    ASSERT_NE(g_QvApi.QVInitializeDriver, nullptr);
    EXPECT_EQ(g_bNewQvApi, 1);
    EXPECT_NE(g_QvApi.QVMemFree, nullptr);
    EXPECT_EQ(g_QvApi.QVSetHWProcess, nullptr);  // not exported by the stand-in
    // dladdr names the file a bound function really came from, so the test proves which candidate
    // was loaded and not merely that one was.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(g_QvApi.QVInitializeDriver), &info), 0);
    EXPECT_EQ(std::string(info.dli_fname), kDriverDir + "/" + c.loadedFrom);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverFileChoice,
    testing::Values(
        LoadCase{"Libusb10Name", 1, 0, "fakeqv", "/nonexistent-pelvox/", nullptr, "fakeqv_x64.so.1.0"},
        LoadCase{"Libusb01NameAfterBothFolders", 1, 1, "fakeqv01", nullptr, nullptr,
                 "fakeqv01_x64.so"},
        LoadCase{"NoLibusb01NoSecondName", 1, 0, "fakeqv01", nullptr, nullptr, nullptr},
        LoadCase{"NoLibusbNoDriver", 0, 0, "fakeqv", nullptr, nullptr, nullptr},
        // LD_LIBRARY_PATH of this test names the stand-in folder.
        LoadCase{"LoaderSearchAfterTheFixedFolders", 1, 0, "fakeqv", "/nonexistent-a/",
                 "/nonexistent-b/", "fakeqv_x64.so.1.0"},
        LoadCase{"ModelWithFolderRefused", 1, 1, "../backend/fakeqv", nullptr, nullptr, nullptr}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.label; });

// A library lacking the QV entry points still counts as loaded: g_bNewQvApi stays 0 and the older
// table is filled instead. An absent ReadScanEx2 is left null and does not fail the load.
TEST(DriverBinding, LibraryWithoutQvApiIsBoundAsOlderInterface)
{
    const char* saved = g_LibraryFolders[0];
    g_LibraryFolders[0] = kDriverDir.c_str();
    g_bSupportLibusb_1_0 = 1;
    ASSERT_EQ(LoadLLD("fakeolder"), 1);
    EXPECT_EQ(g_bNewQvApi, 0);
    EXPECT_NE(g_OlderApi.InitializeDriver, nullptr);
    EXPECT_NE(g_OlderApi.GeneralOperation, nullptr);
    EXPECT_EQ(g_OlderApi.ReadScanEx2, nullptr);
    EXPECT_EQ(g_QvApi.QVInitializeDriver, nullptr);
    // Unloading must also clear the handle, which is checked before the globals are put back by
    // hand, as this test has no fixture.
    FreeLLD();
    EXPECT_EQ(g_hDLL, nullptr);
    g_bSupportLibusb_1_0 = 0;
    g_LibraryFolders[0] = saved;
}

}  // namespace
