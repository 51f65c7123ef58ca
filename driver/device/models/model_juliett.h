// CJuliett: a stand-alone model with the CCharlie feature list and request.
#pragma once

#include "driver/device/models/scanner.h"

class CJuliett : public CScanner {
public:
    CJuliett();
    ~CJuliett() override;

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    virtual void InitializeVariables();

    DWORD GetJPEGSizeBoundary() override;
    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    DWORD RequestVariant() const override;

    static const Device_Features JuliettLFeatures[];
};
