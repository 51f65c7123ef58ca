// The CMike family: models that scan below 300 dpi at 300 and cut the aligned extra
// width off the left edge (CAlfa: on the feeder only).
#pragma once

#include "driver/device/models/scanner.h"

class CMike : public CScanner {
public:
    CMike();
    explicit CMike(const Device_Features* pFeatures);
    ~CMike() override;

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    virtual void InitializeVariables();

    DWORD GetJPEGSizeBoundary() override;
    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    DWORD RequestVariant() const override;

    static const Device_Features MikeLFeatures[];
};

// Scans 200 dpi and below as 300 x 200.
class CAlfa : public CMike {
public:
    CAlfa();
    ~CAlfa() override;

    static CScanner* Create();
    DWORD RequestVariant() const override;

    static const Device_Features AlfaFeatures[];
};
