// Opening and closing a scanner (see open_close.h).
//
// An open raises the InitStatusStuff flags step by step; close undoes them with
// CloseDriver, and so does a failed open itself, which gives back the handle record,
// the device record and the loaded libraries as well (OpenUndo).
#include "backend/sane/open_close.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "backend/acquisition/job_end.h"
#include "backend/acquisition/qv_image_proc.h"
#include "backend/backend_globals.h"
#include "backend/binding/device_discovery.h"
#include "backend/binding/device_target.h"
#include "backend/binding/image_lib_log.h"
#include "backend/binding/library_binding.h"
#include "backend/binding/nvm_conversion.h"
#include "backend/binding/record_logging.h"
#include "backend/binding/usb_access.h"
#include "backend/options/option_table.h"
#include "backend/options/scanner_capabilities.h"
#include "backend/options/string_lists.h"
#include "backend/sane/cancel_relay.h"
#include "backend/sane/open_handle.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/status_mapping.h"
#include "backend/sane/unguarded_entry_points.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr BYTE kReadOperation = 1;
constexpr int kDataTypeWord = 7;
constexpr int kDataTypeBytes = 6;
constexpr int kDataTypeDword = 8;
constexpr int kTagAdfHardMaximumLength = 11;

void FreeScanner(Qorvane_Scanner* s)
{
    if (!s)
        return;
    FreeSANEOptions(s);
    std::free(s->pLongPageIndex);
    std::free(s);
}

SANE_Status QvFailure(long result)
{
    int64_t code = result;
    return GetSaneStatus(ERR_TYPE_NEWAPI, &code);
}

constexpr long kDriverNotFound = -2019;

SANE_Status OlderFailure() { return GetSaneStatus(ERR_TYPE_API, nullptr); }

// The driver leaves a device it could not open or claim out of its list, so it reports it
// as not found; USB itself tells the user why (no access, held elsewhere, an I/O failure).
SANE_Status DeviceRefusal(SANE_Status otherwise)
{
    // Memory that ran out is that, whatever USB would say of the device.
    if (otherwise == SANE_STATUS_NO_MEM)
        return otherwise;
    const SANE_Status usb = UsbAccessStatus(g_pCurrentDev ? g_pCurrentDev->sane.name : nullptr);
    return usb != SANE_STATUS_GOOD ? usb : otherwise;
}

void FreeDeviceRecord(Qorvane_Device* dev)
{
    if (!dev)
        return;
    std::free(const_cast<char*>(dev->sane.name));
    std::free(const_cast<char*>(dev->sane.vendor));
    std::free(const_cast<char*>(dev->sane.model));
    std::free(const_cast<char*>(dev->sane.type));
    FreeDeviceStringLists(dev);
    std::free(dev);
}

Qorvane_Device* NewDeviceRecord(const SANE_Device& entry)
{
    auto* dev = static_cast<Qorvane_Device*>(std::calloc(1, sizeof(Qorvane_Device)));
    if (!dev)
        return nullptr;
    dev->sane.name = strdup(entry.name);
    dev->sane.vendor = strdup(entry.vendor);
    dev->sane.model = strdup(entry.model);
    dev->sane.type = strdup(entry.type);
    if (!dev->sane.name || !dev->sane.vendor || !dev->sane.model || !dev->sane.type) {
        FreeDeviceRecord(dev);
        return nullptr;
    }
    return dev;
}

// QV API: driver, the listed device and abilities. 0 or the failing call's SANE status.
SANE_Status InitializeQvDevice(Qorvane_Scanner* s, const ListedDevice& listed)
{
    InitStatusStuff* st = g_pInitStatus;
    if (g_QvApi.QVInitializeDriver) {
        DBG(3, "=>QVInitializeDriver()\n");
        const long rc = g_QvApi.QVInitializeDriver(kCallerId);
        DBG(3, "<=QVInitializeDriver(), ret = %ld\n", rc);
        if (rc != 0)
            return QvFailure(rc);
        st->init_driver_success = SANE_TRUE;
    }
    if (g_QvApi.QVInitializeDevice) {
        // The driver's name of the chosen device; without one it opens its first device.
        if (HasEarlierTwin(listed))
            return SANE_STATUS_INVAL;
        char target[256];
        const SANE_Status found = FindDriverTarget(listed, target, sizeof target);
        if (found != SANE_STATUS_GOOD)
            return found;
        DBG(3, "=>QVInitializeDevice()\n");
        const long rc =
            g_QvApi.QVInitializeDevice(kCallerId, target[0] ? target : nullptr, &g_HDevice);
        DBG(3, "<=QVInitializeDevice(), ret = %ld\n", rc);
        // A driver that reached the device holds it itself: only a device it could not
        // reach is asked about at the USB level.
        if (rc == kDriverNotFound)
            return DeviceRefusal(QvFailure(rc));
        if (rc != 0)
            return QvFailure(rc);
        st->init_device_success = SANE_TRUE;
    }
    if (g_QvApi.QVGetDeviceAbility) {
        void* record = nullptr;
        DBG(3, "=>QVGetDeviceAbility()\n");
        const long rc = g_QvApi.QVGetDeviceAbility(kCallerId, &g_HDevice, &record);
        DBG(3, "<=QVGetDeviceAbility(), ret = %ld\n", rc);
        if (rc != 0)
            return QvFailure(rc);
        if (record)
            std::memcpy(&s->newAbility, record, sizeof s->newAbility);
        if (record && g_QvApi.QVMemFree) {
            DBG(3, "=>QVMemFree()\n");
            g_QvApi.QVMemFree(kCallerId, record);
            DBG(3, "<=QVMemFree()\n");
        }
        LogDeviceAbility(s->newAbility);
    }
    return SANE_STATUS_GOOD;
}

// Older interface: driver, scanner and abilities.
SANE_Status InitializeOlderDevice(Qorvane_Scanner* s)
{
    InitStatusStuff* st = g_pInitStatus;
    if (g_OlderApi.InitializeDriver) {
        DBG(3, "=>InitializeDriver()\n");
        const int rc = g_OlderApi.InitializeDriver();
        DBG(3, "<=InitializeDriver(), ret = %d\n", rc);
        if (rc == 0)
            return OlderFailure();
        st->init_driver_success = SANE_TRUE;
    }
    if (g_OlderApi.InitializeScanner) {
        DBG(3, "=>InitializeScanner()\n");
        const int rc = g_OlderApi.InitializeScanner();
        DBG(3, "<=InitializeScanner(), ret = %d\n", rc);
        if (rc == 0)
            return OlderFailure();
        st->init_device_success = SANE_TRUE;
    }
    if (g_OlderApi.GetScannerAbility && g_OlderApi.GetScannerAbility(&s->ability) == 0)
        return OlderFailure();
    if (g_OlderApi.GetScannerAbilityEx && g_OlderApi.GetScannerAbilityEx(&s->ability_ex) == 0)
        return OlderFailure();
    LogOlderAbility(s->ability_ex);
    return SANE_STATUS_GOOD;
}

// Reads one 16-bit overscan limit; false with *status set when the read fails.
bool ReadOverscanTag(DWORD tag, const char* tagName, uint16_t* value, SANE_Status* status)
{
    *value = 0;
    if (g_bNewQvApi) {
        if (!g_QvApi.QVGeneralOperation)
            return true;
        DBG(3, "=>QVGeneralOperation()\n");
        const long rc = g_QvApi.QVGeneralOperation(kCallerId, &g_HDevice, kReadOperation, tag,
                                                   kDataTypeWord, 1, value);
        DBG(3, "<=QVGeneralOperation(), ret = %ld\n", rc);
        if (rc != 0) {
            *status = QvFailure(rc);
            return false;
        }
    } else if (g_OlderApi.GeneralOperation) {
        DBG(3, "=>GeneralOperation()\n");
        const int rc = g_OlderApi.GeneralOperation(kReadOperation, static_cast<int>(tag),
                                                   kDataTypeWord, 1, value);
        DBG(3, "<=GeneralOperation(), ret = %d\n", rc);
        if (rc == 0) {
            *status = OlderFailure();
            return false;
        }
    }
    DBG(3, "%s = %d\n", tagName, *value);
    return true;
}

// Reads the attach and truncate limits of one edge into its range.
bool ReadOverscanEdge(DWORD attachTag, const char* attachName, DWORD truncateTag,
                      const char* truncateName, uint16_t opticalRes, SANE_Range* range,
                      SANE_Status* status)
{
    uint16_t attach = 0, truncate = 0;
    if (!ReadOverscanTag(attachTag, attachName, &attach, status) ||
        !ReadOverscanTag(truncateTag, truncateName, &truncate, status))
        return false;
    *range = OverscanRange(attach, truncate, opticalRes);
    return true;
}

SANE_Status ReadOverscanLimits(Qorvane_Scanner* s, Qorvane_Device* dev, const ScannerFunctions& f)
{
    const uint16_t opticalRes = g_bNewQvApi ? s->newAbility.OpticalRes : s->ability_ex.OpticalRes;
    SANE_Status status = SANE_STATUS_GOOD;
    s->bSupportVertOverScan = 0;
    s->bSupportHorzOverScan = 0;
    if (f.vertOverscan) {
        s->bSupportVertOverScan = 1;
        if (!ReadOverscanEdge(TAG_OVERSCAN_MAX_HEAD_ATTACH, "TAG_OVERSCAN_MAX_HEAD_ATTACH",
                              TAG_OVERSCAN_MAX_HEAD_TRUNCATE, "TAG_OVERSCAN_MAX_HEAD_TRUNCATE",
                              opticalRes, &dev->overscan_top_range, &status) ||
            !ReadOverscanEdge(TAG_OVERSCAN_MAX_TAIL_ATTACH, "TAG_OVERSCAN_MAX_TAIL_ATTACH",
                              TAG_OVERSCAN_MAX_TAIL_TRUNCATE, "TAG_OVERSCAN_MAX_TAIL_TRUNCATE",
                              opticalRes, &dev->overscan_bottom_range, &status))
            return status;
    }
    if (f.horzOverscan) {
        s->bSupportHorzOverScan = 1;
        if (!ReadOverscanEdge(TAG_OVERSCAN_MAX_LEFT_ATTACH, "TAG_OVERSCAN_MAX_LEFT_ATTACH",
                              TAG_OVERSCAN_MAX_LEFT_TRUNCATE, "TAG_OVERSCAN_MAX_LEFT_TRUNCATE",
                              opticalRes, &dev->overscan_left_range, &status) ||
            !ReadOverscanEdge(TAG_OVERSCAN_MAX_RIGHT_ATTACH, "TAG_OVERSCAN_MAX_RIGHT_ATTACH",
                              TAG_OVERSCAN_MAX_RIGHT_TRUNCATE, "TAG_OVERSCAN_MAX_RIGHT_TRUNCATE",
                              opticalRes, &dev->overscan_right_range, &status))
            return status;
    }
    return SANE_STATUS_GOOD;
}

SANE_Status ReadQvLongPageTable(Qorvane_Scanner* s)
{
    const DWORD entries = s->newAbility.LongPageLengthIndex;
    if (entries == 0 || !g_QvApi.QVGeneralOperation) {
        s->bSupportLongPageScan = 0;
        return SANE_STATUS_GOOD;
    }
    std::free(s->pLongPageIndex);
    s->pLongPageIndex =
        static_cast<LONGPAGELENGTHINDEX*>(std::calloc(entries, sizeof(LONGPAGELENGTHINDEX)));
    if (!s->pLongPageIndex)
        return SANE_STATUS_NO_MEM;
    DBG(3, "=>QVGeneralOperation()\n");
    const long rc = g_QvApi.QVGeneralOperation(kCallerId, &g_HDevice, kReadOperation,
                                               TAG_LONG_PAGE_LENGTH_TABLE, kDataTypeBytes,
                                               entries * sizeof(LONGPAGELENGTHINDEX),
                                               s->pLongPageIndex);
    DBG(3, "<=QVGeneralOperation(), ret = %ld\n", rc);
    if (rc != 0) {
        std::free(s->pLongPageIndex);
        s->pLongPageIndex = nullptr;
        return QvFailure(rc);
    }
    for (DWORD i = 0; i < entries; ++i) {
        const LONGPAGELENGTHINDEX& e = s->pLongPageIndex[i];
        DBG(3, "Long page length index : Mode = %d, Resolution = %d, Pixels = %d\n",
            e.Description, e.ResDivideTen * 10, static_cast<int>(e.Length));
    }
    // The table holds a page to the resolution the scanner reads it at, which the driver
    // may resize from: what it scans each resolution at.
    DBG(3, "=>QVGeneralOperation()\n");
    const long scanned = g_QvApi.QVGeneralOperation(kCallerId, &g_HDevice, kReadOperation,
                                                    TAG_SCANNED_RESOLUTIONS, kDataTypeWord,
                                                    kScannedResolutionEntries, s->wScannedYRes);
    DBG(3, "<=QVGeneralOperation(), ret = %ld\n", scanned);
    return scanned != 0 ? QvFailure(scanned) : SANE_STATUS_GOOD;
}

SANE_Status ReadOlderLongPageLength(Qorvane_Scanner* s)
{
    if (g_OlderApi.GeneralOperation) {
        DBG(3, "=>GeneralOperation()\n");
        const int rc = g_OlderApi.GeneralOperation(kReadOperation, kTagAdfHardMaximumLength,
                                                   kDataTypeDword, 1, &s->dwLongPageLength);
        DBG(3, "<=GeneralOperation(), ret = %d\n", rc);
        if (rc == 0)
            return OlderFailure();
    }
    if (s->dwLongPageLength <= s->ability_ex.ADFMaxLength)
        s->bSupportLongPageScan = 0;
    DBG(3, "dwLongPageLength = %u\n", s->dwLongPageLength);
    return SANE_STATUS_GOOD;
}

// Steps after the abilities and the NVM: lists, overscan limits, long-page table.
SANE_Status DescribeScanner(Qorvane_Scanner* s, Qorvane_Device* dev)
{
    s->pipe = -1;
    s->hw = dev;
    for (auto& table : s->gamma_table)
        for (int i = 0; i < 256; ++i)
            table[i] = i;

    const bool qvApi = g_bNewQvApi != 0;
    const ScannerFunctions f = ReadScannerFunctions(*s, qvApi);
    SANE_Status st = add_color_mode(dev, QV_THRESHOLDED, "Lineart");
    if (st == SANE_STATUS_GOOD)
        st = add_color_mode(dev, QV_GRAYSCALE, "Gray");
    if (st == SANE_STATUS_GOOD)
        st = add_color_mode(dev, QV_TRUECOLOR, "Color");
    if (st == SANE_STATUS_GOOD)
        st = Init_ultrasonic_status_list(dev, f.ultrasonic);
    if (st == SANE_STATUS_GOOD)
        st = Init_powersaving_status_list(dev, f.powerSaving);
    if (st == SANE_STATUS_GOOD)
        st = Init_poweroff_status_list(dev, f.powerOff);
    if (st != SANE_STATUS_GOOD)
        return st;
    s->bSupportPowerSaving = f.powerSaving;
    s->bSupportPoweroff = f.powerOff;

    st = ReadOverscanLimits(s, dev, f);
    if (st != SANE_STATUS_GOOD)
        return st;

    s->bSupportLongPageScan = qvApi ? 0 : f.longPage;
    st = BuildSourceList(dev, s, qvApi);
    if (st != SANE_STATUS_GOOD)
        return st;
    if (s->bSupportLongPageScan) {
        st = qvApi ? ReadQvLongPageTable(s) : ReadOlderLongPageLength(s);
        if (st != SANE_STATUS_GOOD)
            return st;
    }
    DBG(3, "bSupportLongPageScan = %d\n", s->bSupportLongPageScan);
    return SANE_STATUS_GOOD;
}

// The process-wide state serves one scanner: a second handle would share, and its close
// end, the first one's driver. The open claims it before it touches anything, in one step
// with the test, so that of two opens at once one builds on it and the other is told
// busy; close, or the open that fails, gives it back when all is undone.
std::atomic<bool> g_scannerClaimed{false};

class ScannerClaim {
public:
    ScannerClaim() : held_(!g_scannerClaimed.exchange(true)) {}
    ScannerClaim(const ScannerClaim&) = delete;
    ScannerClaim& operator=(const ScannerClaim&) = delete;
    ~ScannerClaim()
    {
        if (held_ && !kept_)
            g_scannerClaimed.store(false);
    }
    bool Held() const { return held_; }
    void Keep() { kept_ = true; }

private:
    const bool held_;
    bool kept_ = false;
};

struct ScannerFree {
    void operator()(Qorvane_Scanner* s) const { FreeScanner(s); }
};

// Undoes an open that does not succeed, by a returned status or an exception: the
// driver steps that g_pInitStatus records, the loaded libraries and the device record.
// The front end holds no handle of it, so nothing else would give them back.
class OpenUndo {
public:
    OpenUndo() = default;
    OpenUndo(const OpenUndo&) = delete;
    OpenUndo& operator=(const OpenUndo&) = delete;
    ~OpenUndo()
    {
        if (kept_)
            return;
        CloseDriver();
        FreeCurrentDevice();
    }
    void Keep() { kept_ = true; }

private:
    bool kept_ = false;
};

// The driver and image library for the listed device, up to the option table.
SANE_Status StartScanner(const ListedDevice& listed, Qorvane_Device* dev, Qorvane_Scanner* s)
{
    char modelName[128];
    std::snprintf(modelName, sizeof modelName, "%s", listed.sane.model);
    InitStatusStuff* st = g_pInitStatus;
    // A probe of sane_init that failed for want of descriptors is tried again.
    ProbeUsbLibraries();
    SANE_Status status = SANE_STATUS_INVAL;
    if (!LoadLLD(modelName, &status)) {
        DBG(2, "Failed to load LLD.\n");
        return status;
    }
    st->loadLLD_success = SANE_TRUE;
    if (!LoadVeltro(&status)) {
        DBG(2, "Failed to load Veltro.\n");
        return status;
    }
    st->loadKZ_success = SANE_TRUE;

    DBG(3, "=>KZ_InitializeLib()\n");
    const long kzResult = static_cast<long>(KZ_InitializeLib());
    DBG(3, "<=KZ_InitializeLib(), status = %ld\n", kzResult);
    if (kzResult < 0)
        return SANE_STATUS_IO_ERROR;
    SwitchOnImageLibLog();
    st->init_KZ_success = SANE_TRUE;

    status = g_bNewQvApi ? InitializeQvDevice(s, listed) : InitializeOlderDevice(s);
    if (status == SANE_STATUS_GOOD)
        ReadScannerNVRAM(s, &status);
    if (status == SANE_STATUS_GOOD)
        status = DescribeScanner(s, dev);
    // Option access comes with the option table; the open builds what it needs.
    if (status == SANE_STATUS_GOOD)
        status = InitSANEOptions(s);
    return status;
}

SANE_Status OpenScanner(SANE_String_Const name, SANE_Handle* handle)
{
    if (!g_pInitStatus)
        return SANE_STATUS_INVAL;
    // Declared first, so that it is given back after everything a failed open undoes.
    ScannerClaim claim;
    if (!claim.Held()) {
        DBG(1, "sane_open: a scanner is open or being opened already; close it first\n");
        return SANE_STATUS_DEVICE_BUSY;
    }
    if (g_NumOfDevices == 0) {
        DBG(2, "Empty device list.\n");
        // A list that could not be made says why, rather than "no such device".
        if (const SANE_Status listing = UpdateScannerList(); listing != SANE_STATUS_GOOD)
            return listing;
    }
    const ListedDevice* listed = FindListedDevice(name);
    if (!listed) {
        if (name && !*name)
            DBG(1, "sane_open: no scanner found for the default device\n");
        else
            DBG(1, "sane_open: unknown device \"%s\"\n", name ? name : "(null)");
        return SANE_STATUS_INVAL;
    }

    Qorvane_Device* dev = NewDeviceRecord(listed->sane);
    if (!dev)
        return SANE_STATUS_NO_MEM;
    FreeCurrentDevice();
    g_pCurrentDev = dev;
    OpenUndo undo;
    std::unique_ptr<Qorvane_Scanner, ScannerFree> s(
        static_cast<Qorvane_Scanner*>(std::calloc(1, sizeof(Qorvane_Scanner))));
    if (!s)
        return SANE_STATUS_NO_MEM;
    const SANE_Status status = StartScanner(*listed, dev, s.get());
    if (status != SANE_STATUS_GOOD)
        return status;
    undo.Keep();
    claim.Keep();
    g_pCurrentScanner = s.release();
    *handle = IssueHandle(g_pCurrentScanner);
    return SANE_STATUS_GOOD;
}

// The end of the job of a cancel that came while no scan call ran: on the cancel relay, or
// in the call that holds the handle next.
void EndCancelledJob(SANE_Handle handle)
{
    DBG(2, "=>sane_cancel: the job ends\n");
    EndScanAndFreeBuff(static_cast<Qorvane_Scanner*>(handle));
    DBG(2, "<=sane_cancel: the job ends\n");
}

}  // namespace

void FreeCurrentDevice()
{
    FreeDeviceRecord(g_pCurrentDev);
    g_pCurrentDev = nullptr;
}

int ReadScannerNVRAM(Qorvane_Scanner* s, SANE_Status* status)
{
    DBG(3, "=>ReadScannerNVRAM()\n");
    *status = SANE_STATUS_GOOD;
    if (g_bNewQvApi && g_QvApi.QVReadNVMData) {
        void* block = nullptr;
        DBG(3, "=>QVReadNVMData()\n");
        const long rc = g_QvApi.QVReadNVMData(kCallerId, &g_HDevice, &block, 0);
        DBG(3, "<=QVReadNVMData(), ret = %ld\n", rc);
        if (rc != 0) {
            *status = QvFailure(rc);
            DBG(3, "<=ReadScannerNVRAM(), status = %s\n", get_error_string(*status));
            return 0;
        }
        std::memset(&s->newNvmdata200, 0, sizeof s->newNvmdata200);
        if (block) {
            ConvertNvmBlock(block, &s->newNvmdata200);
            if (g_QvApi.QVMemFree)
                g_QvApi.QVMemFree(kCallerId, block);
        }
        LogNvmData(s->newNvmdata200);
    } else if (!g_bNewQvApi && g_OlderApi.ReadNVMData) {
        if (g_OlderApi.ReadNVMData(&s->nvmdata) == 0) {
            *status = OlderFailure();
            DBG(3, "<=ReadScannerNVRAM(), status = %s\n", get_error_string(*status));
            return 0;
        }
        LogOlderNvmData(s->nvmdata);
    }
    DBG(3, "<=ReadScannerNVRAM(), status = %s\n", get_error_string(*status));
    return 1;
}

extern "C" SANE_Status pelvox_adv_unguarded_open(SANE_String_Const name, SANE_Handle* handle)
{
    DBG(2, "=>sane_open(), %s\n", name ? name : "(null)");
    SANE_Status status = SANE_STATUS_INVAL;
    if (handle) {
        *handle = nullptr;
        status = OpenScanner(name, handle);
    }
    // The relay lives with the open scanner, so a cancel can reach a driver call of any job.
    if (status == SANE_STATUS_GOOD) {
        OpenCancelTarget(g_pCurrentScanner, EndCancelledJob);
        if (!StartCancelRelay(CancelInDriver))
            DBG(1, "sane_open: no cancel relay; a cancel waits for the driver call or the next call\n");
    }
    DBG(2, "<=sane_open(), status = %s\n", get_error_string(status));
    return status;
}

extern "C" void pelvox_adv_unguarded_close(SANE_Handle handle)
{
    DBG(2, "=>sane_close()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (s && s == g_pCurrentScanner)
        RetireHandle();
    // A job's end that runs or is pending comes first; a cancel from now on does nothing.
    HoldHandle();
    CloseCancelTarget();
    StopCancelRelay();
    if (s) {
        DoEndJob(s);
        FreeDriverBuffer(s);
    }
    CloseDriver();
    bool wasOpen = false;
    if (s) {
        wasOpen = g_pCurrentScanner == s;
        if (wasOpen)
            g_pCurrentScanner = nullptr;
        FreeScanner(s);
    }
    DropHandle();
    if (wasOpen)
        g_scannerClaimed.store(false);
    DBG(2, "<=sane_close()\n");
}
