// The USB transport's open against the emulated scanner: a device that is there but
// cannot be opened or claimed says why, and only a device that is not there is not found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/device/transport/usb_io.h"
#include "driver/device/transport/wire_bytes.h"
#include "driver/support/status_codes.h"
#include "tests/emulator/emulator_control.h"

namespace {

namespace emu = pelvox::emulator_control;

constexpr const char* kSerial = "PVXOPEN-1";

QvDrvDeviceInformation RecordOf(const char* szSerial)
{
    QvDrvDeviceInformation record;
    std::memset(&record, 0, sizeof record);
    record.dwInterfaceType = QVDRV_INTERFACE_USB;
    record.Ids.Usb.wVendorID = 0xFE11;
    record.Ids.Usb.wProductID = 0x0A01;
    std::strncpy(record.szDeviceName, szSerial, sizeof record.szDeviceName - 1);
    return record;
}

void UseProfile(const std::string& text)
{
    ASSERT_TRUE(emu::LoadProfile(text)) << text;
}

std::string FaultyDevice(const char* szStep, const char* szError)
{
    return std::string("device serial=") + kSerial + " " + szStep + "=" + szError + "\n";
}

struct SetUpFailure {
    const char* szError;  // the emulator's name of the libusb error
    long lStatus;
};

// Every libusb error the emulator gives, at the open and at the interface claim.
const SetUpFailure kFailures[] = {
    {"no_mem", -MOKU_ALLOCATE_MEMORY_FAILED}, {"busy", -MOKU_SCANNER_BUSY},
    {"io", -MOKU_SYSTEM_ERROR},               {"pipe", -MOKU_SYSTEM_ERROR},
    {"timeout", -MOKU_SYSTEM_ERROR},          {"not_found", -MOKU_SYSTEM_ERROR},
    {"no_device", -MOKU_SYSTEM_ERROR},        {"access", -MOKU_SYSTEM_ERROR},
    {"overflow", -MOKU_SYSTEM_ERROR},
};

TEST(UsbOpen, FailedSetUpGivesItsReasonAndAMissingDeviceIsNotFound)
{
    const QvDrvDeviceInformation record = RecordOf(kSerial);
    for (const char* szStep : {"open", "claim"}) {
        for (const SetUpFailure& f : kFailures) {
            UseProfile(FaultyDevice(szStep, f.szError));
            CUsbIO io;
            EXPECT_FALSE(io.InitializeDevice(&record)) << szStep << "=" << f.szError;
            EXPECT_EQ(io.GetStatus(), f.lStatus) << szStep << "=" << f.szError;
        }
    }
    // Other ids, or another serial number behind the same ids: nothing to open.
    for (const char* szProfile : {"device serial=PVXOPEN-1 vid=0x1234\n", "device serial=PVXOPEN-2\n"}) {
        UseProfile(szProfile);
        CUsbIO io;
        EXPECT_FALSE(io.InitializeDevice(&record)) << szProfile;
        EXPECT_EQ(io.GetStatus(), -MOKU_NOT_FOUND_SCANNER) << szProfile;
    }
}

// The serial number of the record names the device byte for byte; a record without one
// takes a device without one, never the first of its model. The opened device is the one
// whose serial heads the exchange log after an inquiry.
TEST(UsbOpen, TheRecordsSerialNumberPicksTheDevice)
{
    const struct {
        const char* szProfile;
        const char* szRecordSerial;
        const char* szOpened;  // null: nothing to open
    } rows[] = {
        {"device serial=WITH\ndevice serial=NONE serial_string=0\n", "", "NONE"},
        {"device serial=NONE serial_string=0\ndevice serial=WITH\n", "WITH", "WITH"},
        {"device serial=pvxcase\ndevice serial=PVXCASE\n", "PVXCASE", "PVXCASE"},
        {"device serial=PVXCASE\ndevice serial=pvxcase\n", "pvxcase", "pvxcase"},
        {"device serial=WITH\n", "", nullptr},
        {"device serial=pvxcase\n", "PVXCASE", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.szProfile << "record serial \"" << row.szRecordSerial << "\"");
        UseProfile(row.szProfile);
        const QvDrvDeviceInformation record = RecordOf(row.szRecordSerial);
        CUsbIO io;
        ASSERT_EQ(io.InitializeDevice(&record), row.szOpened != nullptr);
        if (!row.szOpened) {
            EXPECT_EQ(io.GetStatus(), -MOKU_NOT_FOUND_SCANNER);
            continue;
        }
        emu::ClearLog();
        ASSERT_TRUE(io.IoLockStart());
        BYTE command[kCommandBlockSize] = {kOpcodeInquiry};
        command[10] = 5;
        BYTE answer[5] = {};
        EXPECT_TRUE(io.DoIo(command, answer, sizeof answer, 0));
        io.IoLockEnd();
        EXPECT_EQ(emu::Log().rfind(std::string(row.szOpened) + " ", 0), 0u) << emu::Log();
    }
}

// A device given up in the middle of an exchange is opened again before its next use; when
// that open fails, the call that needed the device reports why.
TEST(UsbOpen, ReopenAfterAGivenUpExchangeReportsItsFailure)
{
    // The command is given up after the silence bound; a short one keeps the test short
    // (the bound is read once, so a run after other transfers only takes longer).
    setenv("PELVOX_ADV_SILENCE_MS", "300", 1);
    const QvDrvDeviceInformation record = RecordOf(kSerial);
    UseProfile(std::string("device serial=") + kSerial + "\nfault usb cmd=0xE2 endpoint=control error=timeout\n");
    CUsbIO io;
    ASSERT_TRUE(io.InitializeDevice(&record));
    ASSERT_TRUE(io.IoLockStart());
    BYTE command[kCommandBlockSize] = {kOpcodeInquiry};
    command[10] = 5;
    BYTE answer[5] = {};
    EXPECT_FALSE(io.DoIo(command, answer, sizeof answer, 0));
    io.IoLockEnd();
    EXPECT_FALSE(io.CheckDevice());

    UseProfile(FaultyDevice("claim", "io"));
    EXPECT_FALSE(io.IoLockStart());
    EXPECT_EQ(io.GetStatus(), -MOKU_SYSTEM_ERROR);
}

}  // namespace
