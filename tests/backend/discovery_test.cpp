// Device discovery on the emulated USB bus: which devices are listed, and their names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/backend_globals.h"
#include "backend/sane_entry_points.h"
#include "tests/emulator/emulator_control.h"

namespace {

class Discovery : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pelvox::emulator_control::Present()) << "runs with the stand-in libusb";
        ASSERT_NE(mkdtemp(dir_), nullptr);
        conf_ = std::string(dir_) + "/DeviceList_pelvox.conf";
        FILE* f = std::fopen(conf_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("# test models\nlima_model 0xFE11 0x0A01\n\"Other Model\" 0x1234 0x0001 Flatbed unit\n", f);
        std::fclose(f);
        setenv("SANE_CONFIG_DIR", dir_, 1);
        ASSERT_EQ(sane_pelvox_adv_init(nullptr, nullptr), SANE_STATUS_GOOD);
    }
    void TearDown() override
    {
        sane_pelvox_adv_exit();
        unsetenv("SANE_CONFIG_DIR");
        std::remove(conf_.c_str());
        rmdir(dir_);
    }
    char dir_[32] = "/tmp/pelvox_disc_XXXXXX";
    std::string conf_;
};

TEST_F(Discovery, ListsTheModelsOfTheModelFileByBusAndAddress)
{
    ASSERT_TRUE(pelvox::emulator_control::LoadProfile(
        "device serial=A bus=1 address=4\n"
        "device serial=B vid=0x9999 pid=0x0001 bus=1 address=5\n"
        "device serial=C bus=2 address=7\n"
        "device serial=D vid=0x1234 pid=0x0001 bus=3 address=120\n"));
    const SANE_Device** list = nullptr;
    ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_NE(list, nullptr);
    const char* names[] = {"libusb:001:004", "libusb:002:007", "libusb:003:120"};
    int n = 0;
    for (; list[n]; ++n) {
        ASSERT_LT(n, 3);
        EXPECT_STREQ(list[n]->name, names[n]);
    }
    ASSERT_EQ(n, 3);
    EXPECT_EQ(g_NumOfDevices, 3u);
    EXPECT_STREQ(list[0]->vendor, "Pelvox");
    EXPECT_STREQ(list[0]->model, "lima_model");
    EXPECT_STREQ(list[0]->type, "Scanner");
    EXPECT_STREQ(list[2]->model, "Other Model");
    EXPECT_STREQ(list[2]->type, "Flatbed unit");
}

TEST_F(Discovery, NothingMatchingOrNoBusGivesAnEmptyList)
{
    for (const char* profile : {"device serial=B vid=0x9999 pid=0x0001\n",
                                "bus list_error=io\ndevice serial=A\n", ""}) {
        ASSERT_TRUE(pelvox::emulator_control::LoadProfile(profile)) << profile;
        const SANE_Device** list = nullptr;
        ASSERT_EQ(sane_pelvox_adv_get_devices(&list, SANE_FALSE), SANE_STATUS_GOOD) << profile;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list[0], nullptr) << profile;
        EXPECT_EQ(g_NumOfDevices, 0u);
    }
}

}  // namespace
