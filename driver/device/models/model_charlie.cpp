// The CCharlie family's feature lists, initial variables and request variants.
#include "driver/device/models/model_charlie.h"

#include "driver/device/models/colour_drop_gamma.h"

// Defines the CCharlie models mostly through feature lists and request variants, which CScanner
// and the shared request code work from. CCharlie uses variant 1 and CIndia inherits it,
// CCharlie_DPI200with300X200 uses 2 and CNovember inherits that, and CEcho uses 3. A derived
// constructor passes its own list up the chain, so one CCharlie constructor sets up the whole
// family. CIndia also reshapes the gamma table before it is sent.
const Device_Features CCharlie::CharlieLFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};
const Device_Features CCharlie_DPI200with300X200::Charlie_DPI200with300X200Features[] = {
    9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};
const Device_Features CNovember::NovemberFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 28, 0};
const Device_Features CEcho::EchoFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 59, 67, 64, 65, 28, 0};
const Device_Features CIndia::IndiaFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 30, 61, 67, 64, 65, 28, 0};

CCharlie::CCharlie() : CCharlie(CharlieLFeatures) {}

CCharlie::CCharlie(const Device_Features* pFeatures) : CScanner(pFeatures)
{
    // Although virtual, this call runs CCharlie's version even while a derived object is being
    // built, so an override in a derived class would not take effect here.
    InitializeVariables();
}

CCharlie::~CCharlie() = default;

CScanner* CCharlie::Create()
{
    return new CCharlie();
}

void CCharlie::InitializeVariables()
{
    InitializeModelVariables(7);
}

DWORD CCharlie::GetJPEGSizeBoundary()
{
    return 32;
}

void CCharlie::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

DWORD CCharlie::RequestVariant() const
{
    return 1;
}

CCharlie_DPI200with300X200::CCharlie_DPI200with300X200()
    : CCharlie_DPI200with300X200(Charlie_DPI200with300X200Features)
{
}

CCharlie_DPI200with300X200::CCharlie_DPI200with300X200(const Device_Features* pFeatures) : CCharlie(pFeatures) {}

CCharlie_DPI200with300X200::~CCharlie_DPI200with300X200() = default;

CScanner* CCharlie_DPI200with300X200::Create()
{
    return new CCharlie_DPI200with300X200();
}

DWORD CCharlie_DPI200with300X200::RequestVariant() const
{
    return 2;
}

CNovember::CNovember() : CCharlie_DPI200with300X200(NovemberFeatures) {}

CNovember::~CNovember() = default;

CScanner* CNovember::Create()
{
    return new CNovember();
}

CEcho::CEcho() : CCharlie(EchoFeatures) {}

CEcho::~CEcho() = default;

CScanner* CEcho::Create()
{
    return new CEcho();
}

DWORD CEcho::RequestVariant() const
{
    return 3;
}

CIndia::CIndia() : CCharlie(IndiaFeatures) {}

CIndia::~CIndia() = default;

CScanner* CIndia::Create()
{
    return new CIndia();
}

void CIndia::AdjustSendingGammaTable(BYTE* pTable, BYTE, DWORD dwTableSize, const SCANPARAMETER_UNION* pParameter)
{
    struct Curve {
        int nOffset;
        int nWhite;
    };
    const SCANPARAMETER_VER200& p = pParameter->V200;
    // The filter test also keeps the index ColorFilter - 1 within 0 to 2 below. The size test
    // covers 256 entries of two bytes.
    if (p.ColorFilter < 1 || p.ColorFilter > 3 || dwTableSize < 512) return;
    Curve curve;
    if (p.ScanMode == 0 || p.ScanMode == 1) {
        curve = {0, 255};
    } else if (p.ScanMode == 2) {
        static const Curve kGrayCurves[] = {{31, 105}, {21, 71}, {15, 75}};
        // Gray scans take a curve per filter colour: ColorFilter 2 picks index 1, offset 21 and
        // white 71. Modes 0 and 1 share one curve for all three filters.
        curve = kGrayCurves[p.ColorFilter - 1];
    } else {
        return;
    }
    // The levels are taken out of the two-byte entries, reshaped in place and written back with
    // the same stride and position, so both calls must keep the same 2 and 1.
    BYTE bLevels[256];
    GetGammaLevels(pTable, 2, 1, bLevels);
    MakeSpecialGamma(bLevels, bLevels, 1.0, curve.nOffset, 0, curve.nWhite, 0);
    PutGammaLevels(pTable, 2, 1, bLevels);
}
