// The CFoxtrot family: models that keep the base class's device-side request and read
// the flash RAM information of CCD type 3.
#pragma once

#include "driver/device/models/scanner.h"

class CFoxtrot : public CScanner {
public:
    CFoxtrot();
    explicit CFoxtrot(const Device_Features* pFeatures);

    // Raises std::bad_alloc when the object cannot be allocated.
    static CScanner* Create();
    void InitializeVariables();

    void GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue) override;
    int GetFlashRAMCCDType() override;

    static const Device_Features FoxtrotFeatures[];
};

class CKilo : public CFoxtrot {
public:
    CKilo();
    static CScanner* Create();
    static const Device_Features KiloFeatures[];
};

class CHotel : public CFoxtrot {
public:
    CHotel();
    static CScanner* Create();
    static const Device_Features HotelFeatures[];
};

// Sends a gamma for gray and black-and-white scans with a colour filter that lightens
// the dropped colour.
class CFoxtrot_TallowindColorDrop : public CFoxtrot {
public:
    CFoxtrot_TallowindColorDrop();
    static CScanner* Create();
    // Tables of 256 one-byte or 256 two-byte entries (the first byte the level); other
    // sizes, modes and filters are left alone.
    void AdjustSendingGammaTable(BYTE* pTable, BYTE bChannel, DWORD dwTableSize,
                                 const SCANPARAMETER_UNION* pParameter) override;
    static const Device_Features Foxtrot_TallowindColorDropFeatures[];
};
