// The IR/UV models of the CCharlie family: they scan colour together with an infrared
// and an ultraviolet channel, and plan the visible image and the IR/UV channel apart.
#pragma once

#include "driver/device/models/model_charlie.h"

class CDelta : public CCharlie {
public:
    CDelta();
    ~CDelta() override;

    static CScanner* Create();
    DWORD RequestVariant() const override;
    void InitializeImageVariables(DeviceState* pItem) override;
    void InitializeBackgroundVariables(DeviceState* pItem) override;

    static const Device_Features DeltaFeatures[];
};

class CGolf : public CCharlie {
public:
    CGolf();
    ~CGolf() override;

    static CScanner* Create();
    DWORD RequestVariant() const override;
    void InitializeImageVariables(DeviceState* pItem) override;
    void InitializeBackgroundVariables(DeviceState* pItem) override;

    static const Device_Features GolfFeatures[];
};
