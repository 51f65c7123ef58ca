// The CMike family's feature lists, initial variables and request variants.
#include "driver/device/models/model_mike.h"

// Sets up two models that share everything but their feature list object and request variant.
const Device_Features CMike::MikeLFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};
const Device_Features CAlfa::AlfaFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};

CMike::CMike() : CMike(MikeLFeatures) {}

CMike::CMike(const Device_Features* pFeatures) : CScanner(pFeatures)
{
    // A virtual call in a constructor resolves to this class's version, so an override in a
    // subclass would not run here.
    InitializeVariables();
}

CMike::~CMike() = default;

CScanner* CMike::Create()
{
    return new CMike();
}

void CMike::InitializeVariables()
{
    InitializeModelVariables(7);
}

DWORD CMike::GetJPEGSizeBoundary()
{
    return 32;
}

void CMike::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

DWORD CMike::RequestVariant() const
{
    return 4;
}

CAlfa::CAlfa() : CMike(AlfaFeatures) {}

CAlfa::~CAlfa() = default;

CScanner* CAlfa::Create()
{
    return new CAlfa();
}

// Variant 5 scans 150 dpi as 300 x 200, where CMike's variant 4 takes 300 x 300.
DWORD CAlfa::RequestVariant() const
{
    return 5;
}
