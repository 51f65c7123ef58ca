// CJuliett's feature list, initial variables and request variant.
#include "driver/device/models/model_juliett.h"

// Sets up a model whose requests take variant 1: 200, 300 and 600 dpi stay, others move up to the
// next of these (150 to 200, 240 to 300) and anything above 600 drops to 600.
const Device_Features CJuliett::JuliettLFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};

CJuliett::CJuliett() : CScanner(JuliettLFeatures)
{
    InitializeVariables();
}

CJuliett::~CJuliett() = default;

CScanner* CJuliett::Create()
{
    return new CJuliett();
}

void CJuliett::InitializeVariables()
{
    InitializeModelVariables(7);
}

DWORD CJuliett::GetJPEGSizeBoundary()
{
    return 32;
}

void CJuliett::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

DWORD CJuliett::RequestVariant() const
{
    return 1;
}
