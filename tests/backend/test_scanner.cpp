// The in-memory scanner of the option and scan-parameter tests (see test_scanner.h).
#include "tests/backend/test_scanner.h"

#include <cstdlib>
#include <cstring>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/options/option_table.h"
#include "backend/options/scanner_capabilities.h"
#include "backend/options/string_lists.h"
#include "backend/sane/open_handle.h"
#include "backend/sane/sane_entry_points.h"

// Builds a scanner record in memory and answers the driver's QV calls with recorders. The
// constructor installs the recorders in the global call table, fills the records, runs the
// backend's own list and option builders and issues a handle, through which SetWord and SetString
// reach the real option entry point. Recorders log to g_qv and take the sensor answers from it. As
// all this state is global, keep one TestScanner alive at a time.
QvRecorder g_qv;

// Joins the log with " | ", so a single string comparison checks the order, number and arguments
// of the calls; no calls give an empty string.
std::string QvRecorder::Calls() const
{
    std::string line;
    for (const std::string& c : calls)
        line += (line.empty() ? "" : " | ") + c;
    return line;
}

namespace {

long RecordWriteNvm(DWORD, void*, long tag, int type, void* data, int toDevice)
{
    // Exactly two bytes are read, so data must point to at least that many; memcpy copes with any
    // alignment.
    uint16_t minutes = 0;
    std::memcpy(&minutes, data, sizeof minutes);
    g_qv.calls.push_back("QVWriteNVMData " + std::to_string(tag) + " " + std::to_string(minutes) +
                         " type " + std::to_string(type) + " to " + std::to_string(toDevice));
    return 0;
}

long RecordSensor(DWORD, void*, long* sensor, BYTE* status, int item)
{
    g_qv.calls.push_back("QVSensorStatus " + std::to_string(*sensor) + " " + std::to_string(item));
    *status = g_qv.feederStatus;
    // Independent of the status byte, so a test can make the call fail whatever the feeder
    // reports.
    return g_qv.sensorResult;
}

long RecordRelease(DWORD, void*, long direction, long pages, long extra)
{
    g_qv.calls.push_back("QVReleasePaper " + std::to_string(direction) + " " +
                         std::to_string(pages) + " " + std::to_string(extra));
    return 0;
}

}  // namespace

TestScanner::TestScanner()
{
    // Wipes earlier settings as well as the log, so a test must steer g_qv after constructing the
    // scanner.
    g_qv = QvRecorder{};
    g_QvApi = QvApiTable{};
    g_QvApi.QVWriteNVMData = RecordWriteNvm;
    g_QvApi.QVSensorStatus = RecordSensor;
    g_QvApi.QVReleasePaper = RecordRelease;
    g_bNewQvApi = 1;
    g_bAPSetGamma = g_bAPSetRGBGamma = 0;
    g_bNewApiSupportJpegScan = 0;

    // Zeroed memory covers every field not set below, and the destructor releases it with
    // std::free, so keep the two paired.
    dev = static_cast<Qorvane_Device*>(std::calloc(1, sizeof(Qorvane_Device)));
    s = static_cast<Qorvane_Scanner*>(std::calloc(1, sizeof(Qorvane_Scanner)));
    s->hw = dev;
    DEVICEABILITY_VER200& a = s->newAbility;
    a.BaseRes = 600;
    a.FlatbedMaxWidth = 5100;
    a.FlatbedMaxLength = 7016;
    a.ADFMaxWidth = 5100;
    a.ADFMaxLength = 8400;
    a.MinimumRes = 150;
    a.LineartPixelBound = 32;
    a.GrayPixelBound = 4;
    a.ColorPixelBound = 8;
    a.DeviceType = 0x80 | 0x20 | 0x04;
    a.ScanMethod = 0x90 | 0x20;
    a.ScannerCapability0 = 1;
    a.ScannerCapability1 = (1u << 5) | (1u << 6) | (1u << 23) | (1u << 28);
    a.LongPageLengthIndex = 3;
    s->pLongPageIndex = static_cast<LONGPAGELENGTHINDEX*>(std::calloc(3, sizeof(LONGPAGELENGTHINDEX)));
    // The second column is in tens of dpi: 15 stands for 150. Keep the row count in step with
    // LongPageLengthIndex and the calloc above.
    const LONGPAGELENGTHINDEX table[3] = {{1, 15, 20000}, {1, 30, 40000}, {1, 60, 80000}};
    std::memcpy(s->pLongPageIndex, table, sizeof table);
    s->newNvmdata200.PowerSavingTime = 15;
    s->newNvmdata200.PowerOffTime = 240;
    std::strcpy(s->newNvmdata200.SN, "PVX-0042");
    // Identity curves: each gamma entry maps a level to itself.
    for (auto& t : s->gamma_table)
        for (int i = 0; i < 256; ++i)
            t[i] = i;

    add_color_mode(dev, QV_THRESHOLDED, "Lineart");
    add_color_mode(dev, QV_GRAYSCALE, "Gray");
    add_color_mode(dev, QV_TRUECOLOR, "Color");
    Init_ultrasonic_status_list(dev, true);
    Init_powersaving_status_list(dev, true);
    Init_poweroff_status_list(dev, true);
    s->bSupportPowerSaving = s->bSupportPoweroff = 1;
    BuildSourceList(dev, s, true);
    InitSANEOptions(s);
    g_pCurrentScanner = s;
    h = IssueHandle(s);
}

TestScanner::~TestScanner()
{
    // The handle and the global pointer go first, so neither can lead to freed records; the lists
    // go before the records that hold them.
    RetireHandle();
    g_pCurrentScanner = nullptr;
    FreeSANEOptions(s);
    FreeDeviceStringLists(dev);
    std::free(s->driver_buffer.pBuffer);
    std::free(s->pLongPageIndex);
    std::free(s);
    std::free(dev);
    g_QvApi = QvApiTable{};
    g_bNewQvApi = 0;
    g_bAPSetGamma = g_bAPSetRGBGamma = 0;
}

int TestScanner::SetWord(int option, SANE_Word value, SANE_Int* info)
{
    // Passes the address of the local copy, so a value adjusted by the call is not seen by the
    // test.
    return sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, &value, info);
}

int TestScanner::SetString(int option, const char* value, SANE_Int* info)
{
    // At most 63 characters are copied into the zeroed buffer, so the string stays terminated and
    // a longer one is cut.
    char buffer[64] = {};
    std::strncpy(buffer, value, sizeof buffer - 1);
    return sane_pelvox_adv_control_option(h, option, SANE_ACTION_SET_VALUE, buffer, info);
}
