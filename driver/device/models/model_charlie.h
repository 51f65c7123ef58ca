// The CCharlie family: models that align the pixel count themselves and may ask the
// device for JPEG colour and gray, differing in the resolutions they scan at.
#pragma once

#include "driver/device/models/scanner.h"

class CCharlie : public CScanner {
public:
    CCharlie();
    explicit CCharlie(const Device_Features* pFeatures);
    ~CCharlie() override;

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    virtual void InitializeVariables();

    DWORD GetJPEGSizeBoundary() override;
    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    DWORD RequestVariant() const override;

    static const Device_Features CharlieLFeatures[];
};

// 200 dpi and below scanned as 300 x 200 and resized across the line.
class CCharlie_DPI200with300X200 : public CCharlie {
public:
    CCharlie_DPI200with300X200();
    explicit CCharlie_DPI200with300X200(const Device_Features* pFeatures);
    ~CCharlie_DPI200with300X200() override;

    static CScanner* Create();
    DWORD RequestVariant() const override;

    static const Device_Features Charlie_DPI200with300X200Features[];
};

class CNovember : public CCharlie_DPI200with300X200 {
public:
    CNovember();
    ~CNovember() override;

    static CScanner* Create();

    static const Device_Features NovemberFeatures[];
};

// Scans 200 dpi and below at 200 and always resizes there; screens halftone itself.
class CEcho : public CCharlie {
public:
    CEcho();
    ~CEcho() override;

    static CScanner* Create();
    DWORD RequestVariant() const override;

    static const Device_Features EchoFeatures[];
};

// Screens halftone itself; its gamma lightens the dropped colour of gray scans.
class CIndia : public CCharlie {
public:
    CIndia();
    ~CIndia() override;

    static CScanner* Create();
    // The table is 256 two-byte entries; the second byte of each is the level. A table
    // of fewer than 512 bytes is left alone.
    void AdjustSendingGammaTable(BYTE* pTable, BYTE bChannel, DWORD dwTableSize,
                                 const SCANPARAMETER_UNION* pParameter) override;

    static const Device_Features IndiaFeatures[];
};
