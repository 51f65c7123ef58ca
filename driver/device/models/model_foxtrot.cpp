// The CFoxtrot family's feature lists, initial variables and colour-drop gamma.
#include "driver/device/models/model_foxtrot.h"

#include "driver/device/models/colour_drop_gamma.h"

// Each class here passes its own zero-terminated feature list through the CFoxtrot constructor to
// CScanner, which turns it into the feature bitmap that GetFeature reads. CKilo and CHotel differ
// from CFoxtrot by that list alone, while the colour-drop model also rewrites gamma tables. None
// of them overrides RequestVariant, so the device-side request keeps the application's resolution.
const Device_Features CFoxtrot::FoxtrotFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 0};
const Device_Features CKilo::KiloFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 61, 62, 0};
const Device_Features CHotel::HotelFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 60, 61, 0};
const Device_Features CFoxtrot_TallowindColorDrop::Foxtrot_TallowindColorDropFeatures[] = {
    8, 9, 10, 12, 19, 36, 37, 48, 27, 59, 60, 0};

CFoxtrot::CFoxtrot() : CFoxtrot(FoxtrotFeatures) {}

CFoxtrot::CFoxtrot(const Device_Features* pFeatures) : CScanner(pFeatures)
{
    // Has to follow the CScanner constructor, whose InitObject would otherwise overwrite these
    // values with its defaults.
    InitializeVariables();
}

CScanner* CFoxtrot::Create()
{
    return new CFoxtrot();
}

void CFoxtrot::InitializeVariables()
{
    InitializeModelVariables(0);
}

void CFoxtrot::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

int CFoxtrot::GetFlashRAMCCDType()
{
    return 3;
}

CKilo::CKilo() : CFoxtrot(KiloFeatures) {}

CScanner* CKilo::Create()
{
    return new CKilo();
}

CHotel::CHotel() : CFoxtrot(HotelFeatures) {}

CScanner* CHotel::Create()
{
    return new CHotel();
}

CFoxtrot_TallowindColorDrop::CFoxtrot_TallowindColorDrop() : CFoxtrot(Foxtrot_TallowindColorDropFeatures) {}

CScanner* CFoxtrot_TallowindColorDrop::Create()
{
    return new CFoxtrot_TallowindColorDrop();
}

// Works in place: the levels are unpacked into 256 bytes, reshaped and packed back at the same
// entry width. An early return leaves the table as it came.
void CFoxtrot_TallowindColorDrop::AdjustSendingGammaTable(BYTE* pTable, BYTE, DWORD dwTableSize,
                                                          const SCANPARAMETER_UNION* pParameter)
{
    const SCANPARAMETER_VER200& p = pParameter->V200;
    const bool blBinary = p.ScanMode == 0 || p.ScanMode == 1 || p.ScanMode == 3 || p.ScanMode == 5;
    const bool blGray = p.ScanMode == 2 || p.ScanMode == 0x6000002;
    if (p.ColorFilter < 2 || p.ColorFilter > 3 || !(blBinary || blGray)) return;  // filter 1 keeps the table
    if (dwTableSize != 256 && dwTableSize != 512) return;
    // 256 bytes give one byte per entry, 512 give two.
    const DWORD dwEntryBytes = dwTableSize / 256;
    const int nOffset = blBinary ? 30 : 0;
    int nWhite;
    // Filter 3 with mode 0 gives offset 30 and white 168; with mode 2 it gives 0 and 232.
    if (p.ColorFilter == 2)
        nWhite = blBinary ? 160 : 220;
    else
        nWhite = blBinary ? 168 : 232;
    BYTE bLevels[256];
    GetGammaLevels(pTable, dwEntryBytes, 0, bLevels);
    MakeSpecialGamma(bLevels, bLevels, 1.0, nOffset, 0, nWhite, 0);
    PutGammaLevels(pTable, dwEntryBytes, 0, bLevels);
}
