// CScanner: the driver's description of one opened scanner model. It keeps what the
// device told about itself (inquiry data, NVM block), the model's feature set, the
// application's scan request and the device-side request derived from it, the hardware
// image-process settings of both sides and the software stage lists of the job. It does
// no I/O of its own. One subclass per model supplies the feature list and overrides a
// few operations; the scanner manager creates it through the model's Create factory.
//
// The object has no lock: the API calls of its device and job start write it, the
// pipeline threads read it while the job runs.
#pragma once

#include "driver/device/models/background_raster.h"
#include "driver/device/models/device_features.h"
#include "driver/device/models/stage_parameters.h"
#include "qv/qv_obj.h"
#include "qv/qv_types.h"
#include "qv/scan_request_records.h"

struct DeviceState;

constexpr DWORD kInquiryDataSize = 265;
constexpr DWORD kStageParameterStoreSize = 3488;
constexpr DWORD kMaxStages = 8;
constexpr DWORD kFeatureBitmapSize = 9;  // features 0 to 71

// Pixels or lines the device is asked for over a window side of dwUnits 1/300 inch at
// wDeviceRes: at least what the caller's dwCount at wCallerRes cover, which the window
// (rounded down to whole 1/300 inch) may fall short of. An unknown count (all ones)
// or resolution (0) leaves the window's own count.
DWORD CoveringCount(DWORD dwUnits, WORD wDeviceRes, DWORD dwCount, WORD wCallerRes);

// The scanner's inquiry answer as it sent it (big-endian fields).
union QV_InquiryData_UNION {
    BYTE bData[kInquiryDataSize];
};

// The driver's copies of the caller's records, in the caller's layout.
union SCANPARAMETER_UNION {
    SCANPARAMETER_VER200 V200;
    BYTE bData[sizeof(SCANPARAMETER_VER200)];
};

union HWIMAGEPROCPARAMETER_UNION {
    HWIMAGEPROCPARAMETER_VER200 V200;
    BYTE bData[sizeof(HWIMAGEPROCPARAMETER_VER200)];
};

// Feature numbers that models list (device_features.h names them).
typedef DWORD Device_Features;
typedef DWORD DeviceDuplexMode;
typedef DWORD DeviceDuplexMultiFeedStyle;

struct CScannerStageList {
    DWORD dwCount;
    CImageProcess_InitializeParameter Entries[kMaxStages];
};

class CScanner : public QVObj {
public:
    CScanner();
    // pFeatures: the model's zero-terminated feature list.
    explicit CScanner(const Device_Features* pFeatures);
    virtual ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // Keeps at most 265 bytes (and no more than dwSize, the bytes that arrived) of an
    // inquiry answer of version 2; false, data unchanged, for any other version.
    virtual bool SetInquiryData(const BYTE* pData, DWORD dwSize);
    virtual void GetImageProcessVariable(DWORD dwSelector, DWORD* pdwCount,
                                         const CImageProcess_InitializeParameter** ppList);
    virtual void GetIRUVImageProcessVariable(DWORD* pdwCount, const CImageProcess_InitializeParameter** ppList);
    virtual void SetQualityMode(bool blQuality);
    virtual DWORD GetJPEGSizeBoundary();
    virtual DWORD GetTransferSize();
    virtual bool GetFeature(Device_Features feature);
    virtual bool GetQualityMode();
    virtual BYTE IsR2EOPStyle();
    virtual DWORD GetLineBoundary();
    virtual DeviceDuplexMultiFeedStyle GetDuplexMultiFeedStyle();
    virtual void SetDuplexMultiFeedStyle(DeviceDuplexMultiFeedStyle style);
    virtual void SetDeMuxDuplex(WORD wValue);
    virtual void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue);
    virtual void SetDuplexMode(DeviceDuplexMode mode);
    virtual DeviceDuplexMode GetDuplexMode();
    virtual int GetFlashRAMCCDType();
    virtual void AdjustSendingGammaTable(BYTE* pTable, BYTE bChannel, DWORD dwTableSize,
                                         const SCANPARAMETER_UNION* pParameter);
    // The device-side request: the variant's (RequestVariant) when the model has one,
    // else the application's with the pixel count aligned.
    virtual void InitializeNewScanParameter();
    // The model's variant of the device-side request (model_request.cpp), 0 for none: the
    // resolutions it scans at and what it asks of the device beside them.
    virtual DWORD RequestVariant() const;
    virtual void InitializeImageVariables(DeviceState* pItem);
    virtual void InitializeBackgroundVariables(DeviceState* pItem);

    void GetInquiryData(QV_InquiryData_UNION* pData) const;
    const BYTE* InquiryBytes() const { return InquiryData.bData; }
    // Bytes of inquiry data kept (0 until SetInquiryData).
    DWORD InquiryLength() const { return dwInquiryLength; }
    // type 1xx keeps at most 132 bytes, 2xx at most 261; any other type fails.
    bool SetNVMData(const BYTE* pData, BYTE bType, WORD wSize);

    void SetAPScanParameter(const SCANPARAMETER_UNION* pParameter);
    void GetAPScanParameter(SCANPARAMETER_UNION* pParameter) const;
    void GetNewScanParameter(SCANPARAMETER_UNION* pParameter) const;
    void TransformScanParameter(DeviceState* pItem);
    // The vertical resolution the device scans a request of wRes dpi across and down at:
    // wRes, or the one the model scans it at and resizes from.
    WORD DeviceYResolution(WORD wRes) const;

    void SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION* pParameter, int nSide);
    void GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION* pParameter, int nIndex) const;

    // The 96-byte window from the device-side request.
    void GetWindowDescriptor(DeviceState* pItem, BYTE* pWindow);
    // The 96-byte window from any request.
    static void GetWindowDescriptor(DeviceState* pItem, BYTE* pWindow,
                                    const SCANPARAMETER_UNION* pParameter);

    // Pixel boundary of request p on the device side and on the application side.
    static DWORD GetPixelBoundaryFWSide(DeviceState* pItem, const SCANPARAMETER_UNION* pParameter);
    static DWORD GetPixelBoundaryAPSide(DeviceState* pItem, const SCANPARAMETER_UNION* pParameter);

    QV_InquiryData_UNION InquiryData;
    BYTE bNVMVersion;
    BYTE NVMData100[132];
    BYTE NVMData200[261];
    SCANPARAMETER_UNION APScanParameter;
    SCANPARAMETER_UNION NewScanParameter;
    BYTE blHWProcessOn;
    BYTE blHWProcessMayDeform;
    HWIMAGEPROCPARAMETER_UNION APHWImageProcParm[2];
    BYTE blQualityMode;
    BYTE bR2EOPValue;
    DWORD dwTransferSize;
    DWORD dwScanLines;
    DWORD dwScanLength;
    DWORD dwPadLines;
    BYTE blSoftwareScale;
    DeviceDuplexMode DuplexMode;
    WORD wDeMuxDuplex;
    DeviceDuplexMultiFeedStyle DuplexMultiFeedStyle;
    BYTE* pStageParameters;
    CScannerStageList ImageStages;
    CScannerStageList BackgroundStages;
    CScannerStageList IRUVStages;
    DWORD dwCutLeft;
    DWORD dwCutRight;
    DWORD dwCutTop;
    BYTE* pFeatureBitmap;
    BYTE bCalibrationDataState;
    // The background raster of the device, kept between jobs (background_raster.cpp).
    CBackgroundRaster BackgroundRaster;

protected:
    void InitObject(const Device_Features* pFeatures);
    // Background lines, pixel alignment and line padding shared by the request variants.
    void NormaliseBackgroundLines();
    void PadScanLines();
    // The device-side pixel boundary of a plain mode (0 to 7) at a depth: the raw
    // inquiry byte, 0 included.
    DWORD DevicePixelBoundary(DWORD dwMode, BYTE bBitsPerPixel) const;
    // Transfer unit, quality mode, R2EOP answer and duplex mode every model starts with.
    void InitializeModelVariables(DeviceDuplexMode duplexMode);
    // The device-side request of the model variants 1 to 7 (model_request.cpp).
    // blRoundWidthDown: the aligned width is rounded down instead of up.
    void InitializeVariantScanParameter(DWORD dwVariant, bool blRoundWidthDown = false);

    DWORD dwInquiryLength;
};
