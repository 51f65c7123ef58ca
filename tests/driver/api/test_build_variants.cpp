// The older and the near-identical builds of the driver library, loaded with dlopen beside
// the reference build and driven against the emulated scanner: what each build answers
// differently.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qv/qv_api.h"
#include "tests/emulator/emulator_control.h"

namespace {

namespace emu = pelvox::emulator_control;

constexpr DWORD kCallerId = 0x00001234;

// The exports of one loaded build.
struct Build {
    explicit Build(const char* szPath) : pLibrary(dlopen(szPath, RTLD_NOW | RTLD_LOCAL)) {}

    template <typename F>
    F* Call(const char* szName) const
    {
        F* p = reinterpret_cast<F*>(pLibrary ? dlsym(pLibrary, szName) : nullptr);
        EXPECT_NE(p, nullptr) << szName;
        return p;
    }

    // Initialises the driver and opens the first device of the profile.
    DWORD Open(const std::string& profile) const
    {
        EXPECT_TRUE(emu::LoadProfile(profile)) << profile;
        EXPECT_EQ(Call<long(DWORD)>("QVInitializeDriver")(kCallerId), 0);
        DWORD dwHandle = 0;
        EXPECT_EQ(Call<long(DWORD, char*, DWORD*)>("QVInitializeDevice")(kCallerId, nullptr, &dwHandle), 0);
        return dwHandle;
    }

    void Close() const { Call<long(DWORD)>("QVTerminateDriver")(kCallerId); }

    void* pLibrary;
};

class BuildVariants : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
        ASSERT_TRUE(emu::Present()) << "the stand-in libusb is not loaded";
    }

    // Sensor 2 and NVM tag 16 through one build: the results of both calls.
    static std::pair<long, long> SensorTwoAndTagSixteen(const Build& build, DWORD dwHandle)
    {
        long lSensor = 2;
        BYTE bStatus = 0;
        const long lSensorResult = build.Call<long(DWORD, void*, long*, BYTE*, int)>("QVSensorStatus")(
            kCallerId, &dwHandle, &lSensor, &bStatus, 0);
        void* pData = nullptr;
        const long lTagResult =
            build.Call<long(DWORD, void*, void**, int)>("QVReadNVMData")(kCallerId, &dwHandle, &pData, 16);
        if (pData) build.Call<long(DWORD, void*)>("QVMemFree")(kCallerId, pData);
        return {lSensorResult, lTagResult};
    }

    static DEVICEABILITY_VER200 Ability(const Build& build, DWORD dwHandle)
    {
        void* p = nullptr;
        EXPECT_EQ(build.Call<long(DWORD, void*, void**)>("QVGetDeviceAbility")(kCallerId, &dwHandle, &p), 0);
        DEVICEABILITY_VER200 a{};
        if (p) std::memcpy(&a, p, sizeof a);
        build.Call<long(DWORD, void*)>("QVMemFree")(kCallerId, p);
        return a;
    }
};

// Both inquiries claim an imprinter (97), every late capability row (120), a reserved word
// (121-122) and readable NVM tags (89); the reference device has no imprinter attached,
// the older model refuses imprinter records.
constexpr char kOlderDevice[] =
    "device pid=0x0A02 serial=PVXO older=1\ninquiry 97=0x04 120=0x0F 121=0x12 122=0x34 89=0x1E 102=0x08\n";
constexpr char kReferenceDevice[] =
    "device serial=PVXR\ninquiry 97=0x04 120=0x0F 121=0x12 122=0x34 89=0x1E 102=0x08\n";

TEST_F(BuildVariants, OlderBuildLacksImprinterSelectionSensorTagSixteenAndLateCapabilities)
{
    const Build reference(QVLLD_REFERENCE_PATH), older(QVLLD_OLDER_PATH);
    ASSERT_NE(reference.pLibrary, nullptr) << dlerror();
    ASSERT_NE(older.pLibrary, nullptr) << dlerror();

    DWORD dwHandle = reference.Open(kReferenceDevice);
    const std::pair<long, long> referenceAnswers = SensorTwoAndTagSixteen(reference, dwHandle);
    const DEVICEABILITY_VER200 full = Ability(reference, dwHandle);
    reference.Close();
    EXPECT_NE(referenceAnswers.first, -2005);
    EXPECT_NE(referenceAnswers.second, -2005);
    EXPECT_NE(full.ScannerCapability2 & 0xFC0000u, 0u);
    EXPECT_NE(full.Reserved1[0] | full.Reserved1[1], 0);

    // The older build opens a device whose inquiry claims an imprinter without asking
    // for it (the device would refuse), and has no imprinter object.
    emu::ClearLog();
    dwHandle = older.Open(kOlderDevice);
    EXPECT_EQ(emu::Log().find("code=0x0200"), std::string::npos) << emu::Log();
    void* pAbility = nullptr;
    EXPECT_EQ(older.Call<long(DWORD, void*, void**)>("QVGetImprinterAbility")(kCallerId, &dwHandle, &pAbility),
              -2019);
    EXPECT_EQ(SensorTwoAndTagSixteen(older, dwHandle), std::make_pair(-2005L, -2005L));
    const DEVICEABILITY_VER200 early = Ability(older, dwHandle);
    EXPECT_EQ(+early.ScannerCapability2, full.ScannerCapability2 & ~0xFC0000u);
    EXPECT_EQ(early.Reserved1[0] | early.Reserved1[1], 0);
    older.Close();
}

TEST_F(BuildVariants, EachBuildReportsItsVersion)
{
    const struct {
        const char* szPath;
        const char* szVersion;
    } builds[] = {{QVLLD_REFERENCE_PATH, "1.2.17.0"}, {QVLLD_NEAR_PATH, "1.2.9.0"}};
    for (const auto& b : builds) {
        const Build build(b.szPath);
        ASSERT_NE(build.pLibrary, nullptr) << dlerror();
        char text[16];
        const int n = build.Call<int32_t(int32_t, char*)>("GetVeltroVersion")(sizeof text, text);
        EXPECT_EQ(std::string(text, n > 0 ? n : 0), b.szVersion);
    }
    // The older build has no version export.
    const Build older(QVLLD_OLDER_PATH);
    EXPECT_EQ(dlsym(older.pLibrary, "GetVeltroVersion"), nullptr);
}

}  // namespace
