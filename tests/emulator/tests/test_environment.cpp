// The scenario and the log file named by the environment (set by CTest for this program):
// argv[1] is the device count the named profile should give ("default" for none named).
#include <gtest/gtest.h>

#include <libusb-1.0/libusb.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>


namespace {

std::string gExpected = "default";

TEST(EmulatorEnvironment, ScenarioAndLogComeFromTheEnvironment)
{
    libusb_context* ctx = nullptr;
    ASSERT_EQ(libusb_init(&ctx), 0);
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(ctx, &list);
    if (gExpected == "default") {
        ASSERT_EQ(n, 1);
        libusb_device_descriptor d;
        ASSERT_EQ(libusb_get_device_descriptor(list[0], &d), 0);
        EXPECT_EQ(d.idVendor, 0xFE11);
        EXPECT_EQ(d.idProduct, 0x0A01);
    } else {
        EXPECT_EQ(n, std::atoi(gExpected.c_str()));
    }
    if (n > 0) {
        libusb_device_handle* h = nullptr;
        ASSERT_EQ(libusb_open(list[0], &h), 0);
        libusb_close(h);
    }
    libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    if (const char* log = std::getenv("PELVOX_EMULATOR_LOG"); log && n > 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(" usb-open\n"), std::string::npos) << text.str();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1) gExpected = argv[1];
    return RUN_ALL_TESTS();
}
