// The CBravo family's feature lists, initial variables and request variant.
#include "driver/device/models/model_bravo.h"

#include <algorithm>
#include <cstring>

#include "driver/device/models/device_data_offsets.h"

// Builds CBravo and COscar scanner objects, which differ from the shared CScanner behaviour in
// their feature list, the request variant and a few overrides. A constructor hands its list to
// CScanner and then sets the starting variables. COscar goes through the CBravo constructor and
// keeps request variant 6, but edits the inquiry answer before the base class stores it.
const Device_Features CBravo::BravoFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 67, 68, 61, 0};
const Device_Features COscar::OscarFeatures[] = {8, 9, 10, 12, 19, 36, 37, 48, 59, 60, 67, 68, 61, 0};

CBravo::CBravo() : CBravo(BravoFeatures) {}

CBravo::CBravo(const Device_Features* pFeatures) : CScanner(pFeatures)
{
    InitializeVariables();
}

CScanner* CBravo::Create()
{
    return new CBravo();
}

void CBravo::InitializeVariables()
{
    InitializeModelVariables(0);
}

void CBravo::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

int CBravo::GetFlashRAMCCDType()
{
    return 3;
}

DWORD CBravo::RequestVariant() const
{
    return 6;
}

void CBravo::InitializeNewScanParameter()
{
    InitializeVariantScanParameter(RequestVariant(), true);
}

COscar::COscar() : CBravo(OscarFeatures) {}

CScanner* COscar::Create()
{
    return new COscar();
}

bool COscar::SetInquiryData(const BYTE* pData, DWORD dwSize)
{
    // The caller's data is const, so the bits are cleared in a local copy, cut to the size of this
    // buffer.
    BYTE bAnswer[kInquiryDataSize];
    const DWORD dwKept = std::min(dwSize, kInquiryDataSize);
    std::memcpy(bAnswer, pData, dwKept);
    // A flag whose byte lies past the copied length is skipped, because that part of the buffer
    // was never filled.
    for (const InquiryBit flag : {kInquiryGrayJpeg, kInquiryColorJpeg})
        if (dwKept > flag.dwByte) bAnswer[flag.dwByte] &= static_cast<BYTE>(~(1u << flag.nBit));
    return CBravo::SetInquiryData(bAnswer, dwKept);
}

void COscar::InitializeNewScanParameter()
{
    InitializeVariantScanParameter(RequestVariant());
}
