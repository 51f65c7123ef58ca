// The backend's records: what start-up achieved, the device record and the handle
// record of the open scanner, and the enumerations they use.
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/binding/older_driver_api.h"
#include "qv/qv_api.h"

// What has been loaded and initialised; each flag rises when its step succeeds and
// falls when CloseDriver undoes the step.
struct InitStatusStuff {
    SANE_Bool loadLLD_success;
    SANE_Bool loadKZ_success;
    SANE_Bool init_KZ_success;
    SANE_Bool init_driver_success;
    SANE_Bool init_device_success;
};

enum color_mode {
    QV_THRESHOLDED = 0,
    QV_GRAYSCALE = 1,
    QV_TRUECOLOR = 2,
    QV_COLOR_MODE_LAST = 3,
};

enum source_mode {
    QV_NORMAL = 0,       // flatbed
    QV_TRANSPARENT = 1,
    QV_ADF = 2,          // feeder front
    QV_ADF_REAR = 3,
    QV_ADF_DUPLEX = 4,
    QV_AUTOMATIC = 5,
    QV_SOURCE_MODE_LAST = 6,
};

enum Qorvane_Option {
    OPT_NUM_OPTS = 0,
    OPT_MODE_GROUP,
    OPT_MODE,
    OPT_RESOLUTION,
    OPT_PREVIEW,
    OPT_SOURCE,
    OPT_GEOMETRY_GROUP,
    OPT_TL_X,
    OPT_TL_Y,
    OPT_BR_X,
    OPT_BR_Y,
    OPT_CENTER_ALIGNMENT,
    OPT_LONG_PAPER_SCAN,
    OPT_MULTIFEED_GROUP,
    OPT_ULTRASONIC,
    OPT_POWERMANAGEMENT_GROUP,
    OPT_POWERSAVING,
    OPT_POWERSAVING_TIME,
    OPT_POWEROFF,
    OPT_POWEROFF_TIME,
    OPT_ENHANCEMENT_GROUP,
    OPT_BRIGHTNESS,
    OPT_CONTRAST,
    OPT_GAMMA_VECTOR,
    OPT_GAMMA_VECTOR_R,
    OPT_GAMMA_VECTOR_G,
    OPT_GAMMA_VECTOR_B,
    OPT_SCANNER_INFO_GROUP,
    OPT_SCANNER_SN,
    OPT_CACHE_MODE_GROUP,
    OPT_CACHE_MODE,
    OPT_CACHE_MODE_SETTING_1,
    OPT_CACHE_MODE_SETTING_2,
    OPT_EXTRA_SCAN_SETTING_GROUP,
    OPT_EJECT_TO_OPPOSITE,
    OPT_STOP_EJECT_AFTER_SCAN_LENGTH,
    OPT_EJECTPAPER,
    NUM_OPTIONS
};
static_assert(NUM_OPTIONS == 37, "the backend offers 37 options");

union Option_Value {
    SANE_Word w;
    SANE_Word* wa;  // word arrays (the gamma tables)
    SANE_String s;
    SANE_Bool b;
};

struct Qorvane_Device {
    SANE_Device sane;  // owned copies of the list entry's four strings
    SANE_Range dpi_range;
    SANE_Range x_range;
    SANE_Range y_range;
    SANE_Range powersavingtime_range;
    SANE_Range powerofftime_range;
    SANE_String_Const color_list[4];
    color_mode color_list_num[3];
    SANE_String_Const source_list[7];
    source_mode source_list_num[6];
    SANE_String_Const ultrasonic_status_list[3];
    SANE_String_Const poweroff_status_list[3];
    SANE_String_Const powersaving_status_list[3];
    SANE_Range overscan_top_range;
    SANE_Range overscan_bottom_range;
    SANE_Range overscan_left_range;
    SANE_Range overscan_right_range;
    SANE_Range cache_mode_setting_2_range;
};

struct Qorvane_AdvancedSetting {
    uint8_t Multistream;
    struct {
        uint8_t JpegScan;
    } JpegTransferInfo;
    struct {
        uint8_t Binarization;
        uint8_t Sensitivity;
        uint8_t Threshold;
    } BW;
    struct {
        uint8_t GrayQuality;
    } Gray;
    struct {
        uint8_t Mode;  // 0 none, 1 page number, 2 memory size
        uint32_t ImageCount;
        uint32_t PageNumber;
        uint32_t MemorySize;
    } CacheMode;
};

// A page buffer: pData is where the next delivery goes while a page arrives and where
// reading goes on afterwards.
struct BUFFER {
    uint8_t* pBuffer;
    uint32_t dwBufferSize;
    uint8_t* pData;
    uint32_t dwDataSize;
};

struct Image_Info {
    uint32_t Width;
    uint32_t Height;
    uint32_t BytesPerLine;
    uint16_t BitsPerPixel;
    uint16_t Resolution;
};

// Entries of the scanned-resolution table: 0 to 600 dpi, the highest resolution offered.
constexpr int kScannedResolutionEntries = 601;

struct Qorvane_Scanner {
    Qorvane_Device* hw;
    SANE_Option_Descriptor opt[NUM_OPTIONS];
    Option_Value val[NUM_OPTIONS];
    SANE_Int gamma_table[4][256];
    uint8_t GammaTable_bak[4][256];
    SANE_Bool start_scan_job;
    SANE_Bool start_scan;
    SANE_Bool scanning;
    SANE_Parameters params;
    SANE_Parameters params_after_ip;
    color_mode c_mode;
    ::source_mode source_mode;
    int pipe;
    uint32_t page;
    uint32_t page_mode_count;
    SCANNERABILITY ability;
    SCANNERABILITYEX ability_ex;
    NVMDATA nvmdata;
    SCANPARAMETER scanParam;
    BUFFER driver_buffer;
    uint32_t window_remain_size;
    int bSupportPoweroff;
    int bSupportPowerSaving;
    int bSupportVertOverScan;
    int bSupportHorzOverScan;
    DEVICEABILITY_VER200 newAbility;
    SCANPARAMETER_VER200 newScanParam;
    int bXferDone;
    int64_t lXferStatus;
    uint32_t nJpegRecvSize;
    uint16_t nRealRes;
    NVMDATA_VER200 newNvmdata200;
    Qorvane_AdvancedSetting adv_setting;
    int bFrontScan;
    uint8_t bRemainOutputMode;
    Image_Info raw_info;
    int bCenterAlignment;
    int bSupportLongPageScan;
    LONGPAGELENGTHINDEX* pLongPageIndex;
    // The vertical resolution the scanner reads a request of r dpi at, for r from 0 to the
    // highest resolution offered (the driver's TAG_SCANNED_RESOLUTIONS, read with the
    // long-page table); 0 where the driver gave none.
    uint16_t wScannedYRes[kScannedResolutionEntries];
    uint32_t dwLongPageLength;
    int bEnableLongPage;
};
