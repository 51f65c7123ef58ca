// The CBravo family: models without pixel alignment of their own that scan below 300 dpi
// at 300, never ask for device JPEG and wrap the device's JPEG as JFIF.
#pragma once

#include "driver/device/models/scanner.h"

class CBravo : public CScanner {
public:
    CBravo();
    explicit CBravo(const Device_Features* pFeatures);

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    void InitializeVariables();

    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    int GetFlashRAMCCDType() override;
    DWORD RequestVariant() const override;
    // The aligned width is rounded down.
    void InitializeNewScanParameter() override;

    static const Device_Features BravoFeatures[];
};

class COscar : public CBravo {
public:
    COscar();
    static CScanner* Create();
    // Hides the device's JPEG capabilities (bits 12 and 16) before keeping the answer.
    bool SetInquiryData(const BYTE* pData, DWORD dwSize) override;
    // The aligned width is rounded up.
    void InitializeNewScanParameter() override;
    static const Device_Features OscarFeatures[];
};
