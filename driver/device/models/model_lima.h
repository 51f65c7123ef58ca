// CLima: the reference model.
#pragma once

#include "driver/device/models/scanner.h"

class CLima : public CScanner {
public:
    CLima();
    ~CLima() override;

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    virtual void InitializeVariables();

    DWORD GetJPEGSizeBoundary() override;
    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    DWORD RequestVariant() const override;

    static const Device_Features LimaLFeatures[];
};
