// The transport's helpers that nothing in the driver calls, against the emulated
// scanner: an exchange without sense handling, and the fixed answers.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/transport/io_object.h"
#include "driver/device/transport/usb_io.h"
#include "driver/device/transport/wire_bytes.h"

namespace {

class SimpleIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = LibUsb_AcquireContext();
        ASSERT_NE(context_, nullptr);
        libusb_device** list = nullptr;
        ASSERT_GT(libusb_get_device_list(context_, &list), 0);
        handle_ = LibUsb_CreateDeviceHandle(list[0]);
        libusb_free_device_list(list, 1);
        ASSERT_NE(handle_, nullptr);
        ASSERT_TRUE(LibUsb_InitializeInterface(handle_));
    }
    void TearDown() override
    {
        LibUsb_CloseDeviceHandle(handle_);
        if (context_) LibUsb_ReleaseContext();
    }

    libusb_context* context_ = nullptr;
    LibUsbIoHandleStructure* handle_ = nullptr;
};

// The emulated scanner's inquiry answer starts with two zero bytes: it passes for
// control ID 0 and, the data's ID being compared always, fails for any other.
TEST_F(SimpleIo, ExchangeChecksTheControlIdOfStatusAndData)
{
    BYTE command[kCommandBlockSize] = {kOpcodeInquiry};
    command[10] = 5;
    BYTE answer[5] = {};
    ASSERT_TRUE(DoSimpleIo(handle_, command, answer, sizeof answer, 0));
    EXPECT_EQ(answer[2], 2);  // the inquiry's version byte
    // A reset has no data phase; its status alone decides.
    BYTE reset[kCommandBlockSize] = {kOpcodeReset};
    PutBigEndian16(reset + 1, 0x5A17);
    EXPECT_TRUE(DoSimpleIo(handle_, reset, nullptr, 0, 0));
    EXPECT_FALSE(DoSimpleIo(nullptr, command, answer, sizeof answer, 0));
    EXPECT_FALSE(DoSimpleIo(handle_, command, nullptr, sizeof answer, 0));
    PutBigEndian16(command + 1, 0x5A17);
    EXPECT_FALSE(DoSimpleIo(handle_, command, answer, sizeof answer, 0));
}

TEST_F(SimpleIo, FixedAnswersAndTheInterruptTransfer)
{
    EXPECT_STREQ(LibUsb_GetUSBSpeed(), "USB");
    EXPECT_TRUE(LibUsb_CheckDevice());
    BYTE report[8] = {};
    const DWORD pipe = handle_->dwInterruptInPipe;
    handle_->dwInterruptInPipe = 0;
    EXPECT_FALSE(LibUsb_Interrupt_Write(handle_, report, sizeof report));
    handle_->dwInterruptInPipe = pipe;
    EXPECT_FALSE(LibUsb_Interrupt_Write(nullptr, report, sizeof report));
}

}  // namespace
