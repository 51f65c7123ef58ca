// Loading the driver library of the scanner's model and the image library at open,
// binding their functions by name, and undoing exactly what succeeded at close.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/binding/older_driver_api.h"
#include "qv/qv_api.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/nidata.h"
#include "veltro/threshold_exports.h"

// Image-library exports that the backend calls: pointer types of the library's own
// prototypes, so a change of either side fails the build.
using InitializeLibProc = decltype(&InitializeLib);
using TerminateLibProc = decltype(&TerminateLib);
using SetDebugModeProc = decltype(&SetDebugMode);
using FreeMemoryProc = decltype(&FreeMemory);
using lThresholdProc = decltype(&lThreshold);
using JpegDecoderProc = decltype(&JpegDecoder);
// Exports that are bound but never called keep an untyped pointer.
typedef void (*ImageLibUncalledProc)(void);

// The QV API names, in binding order.
#define PELVOX_QV_API_NAMES(X)                                                              \
    X(QVInitializeDriver) X(QVTerminateDriver) X(QVInitializeDevice) X(QVTerminateDevice) \
    X(QVGetDeviceList) X(QVGetDeviceAbility) X(QVSensorStatus) X(QVSetParameter)          \
    X(QVSetGamma) X(QVStartJob) X(QVStopJob) X(QVStartScan) X(QVStopScan)                 \
    X(QVSetHWProcess) X(QVRequestImageInfo) X(QVDeviceStatus) X(QVReadNVMData)           \
    X(QVWriteNVMData) X(QVGeneralOperation) X(QVReleasePaper) X(QVMemFree)

// The older interface's names, in binding order: T(name) with a pointer type of its own,
// U(name) for the scanning calls.
#define PELVOX_OLDER_API_NAMES(T, U)                                                       \
    T(InitializeDriver) T(InitializeScanner) T(TerminateDriver) T(GetScannerAbility)      \
    T(GetScannerAbilityEx) U(ResetScanner) T(GetLastStatusCode) T(GetScannerStatusEx)     \
    U(GetScannerStatus) U(StartScanJob) U(EndScanJob) U(GetADFStatus) U(SetScanParameter) \
    U(SetGammaTable) U(SwitchStrip) U(TuneScanLength) U(StartScan) U(StopScan)            \
    U(GetBackgroundRaster) U(ReadScan) U(ReadScanEx) U(ReadScanEx2) U(DoCancel)           \
    U(GetEOPStatus) U(SetBatchScanParameter) U(SendPowerOffTime) U(SetPowerSavingTime)    \
    U(GetDeviceList) U(DestroyDeviceList) U(SelectDevice) T(ReadNVMData) U(WriteNVMData)  \
    T(GeneralOperation)

// The image library's names, in binding order: C(name) called, N(name) never called.
// The library names its edge clean-up "EdgeCleanup", so EdgeCleanUp stays null.
#define PELVOX_IMAGE_LIB_NAMES(C, N)                                                      \
    C(InitializeLib) C(TerminateLib) C(FreeMemory) N(GrayQuality) N(DeskewCrop)           \
    N(MultiStream) N(GetMultipleImage) N(AdvColorDrop) N(AdvColorDrop2) N(EdgeCleanUp)   \
    N(AutoColorDetection) N(BlankPageDetection) N(AutoOrientation) N(PunchHoleRemoval)   \
    N(DoDespeckle) N(BackgroundProcess) N(SwitchBackground) N(Merge2Side) N(DoFilter)    \
    C(lThreshold) N(JpegEncoder) C(JpegDecoder) C(SetDebugMode) N(IdentifyProductSetting) \
    N(JpegCrop) N(JpegCropCont)

#define PELVOX_TYPED_MEMBER(name) name##Proc name;
#define PELVOX_OLDER_UNTYPED_MEMBER(name) OlderApiProc name;
#define PELVOX_IMAGE_UNCALLED_MEMBER(name) ImageLibUncalledProc name;

// One pointer per bound name, named like the function; null when not exported.
struct QvApiTable {
    PELVOX_QV_API_NAMES(PELVOX_TYPED_MEMBER)
};
struct OlderApiTable {
    PELVOX_OLDER_API_NAMES(PELVOX_TYPED_MEMBER, PELVOX_OLDER_UNTYPED_MEMBER)
};
struct ImageLibTable {
    PELVOX_IMAGE_LIB_NAMES(PELVOX_TYPED_MEMBER, PELVOX_IMAGE_UNCALLED_MEMBER)
};

#undef PELVOX_TYPED_MEMBER
#undef PELVOX_OLDER_UNTYPED_MEMBER
#undef PELVOX_IMAGE_UNCALLED_MEMBER

extern QvApiTable g_QvApi;
extern OlderApiTable g_OlderApi;
extern ImageLibTable g_Veltro;

// The two folders searched first for both libraries (the build settings); after them
// the loader's own search (LD_LIBRARY_PATH) is tried with the bare file name.
extern const char* g_LibraryFolders[2];

// File name of the image library.
constexpr const char* kVeltroFileName = "libVeltro.so.0.0.0_x64_pelvox";

// Sets g_bSupportLibusb_1_0 and g_bSupportLibusb_0_1 for each libusb the loader finds
// (a stand-in that LD_LIBRARY_PATH brings in counts). A flag once set stays: a probe
// that failed for want of descriptors or memory is tried again by the next call.
void ProbeUsbLibraries();

// Loads "<model>_x64.so.1.0" when libusb-1.0 was found, else (or when that fails)
// "<model>_x64.so" when libusb-0.1 was found, and binds the QV API when the library
// exports QVInitializeDriver, else the older interface. 1 loaded, 0 not, with the
// failure's status in *failure when given: SANE_STATUS_NO_MEM when a try failed for want
// of memory or descriptors, else SANE_STATUS_INVAL.
int LoadLLD(const char* modelName, SANE_Status* failure = nullptr);
// Loads the image library and binds its names; 1 as soon as it is open (*failure as for
// LoadLLD).
int LoadVeltro(SANE_Status* failure = nullptr);
// Unload the library; a failed unload is logged and the handle kept.
void FreeLLD();
void FreeVeltro();
// Undoes, in reverse order, each step that g_pInitStatus records, clearing its flag.
void CloseDriver();
