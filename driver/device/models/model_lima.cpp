// The reference model: its feature list, initial variables and overrides.
#include "driver/device/models/model_lima.h"

// Sets up a model that uses request variant 1 and answers the duplex demultiplex query with the
// value stored by SetDeMuxDuplex.
const Device_Features CLima::LimaLFeatures[] = {9, 8, 19, 12, 60, 10, 25, 29, 15, 61, 67, 64, 65, 28, 0};

CLima::CLima() : CScanner(LimaLFeatures)
{
    InitializeVariables();
}

CLima::~CLima() = default;

CScanner* CLima::Create()
{
    return new CLima();
}

void CLima::InitializeVariables()
{
    // The same four values as InitializeModelVariables(7), written out here, so a change there
    // does not reach this class.
    dwTransferSize = 262144;
    blQualityMode = 1;
    bR2EOPValue = 0;
    DuplexMode = 7;
}

DWORD CLima::GetJPEGSizeBoundary()
{
    return 32;
}

void CLima::GetDeMuxDuplexInformation(BYTE* pblDeMux, DWORD* pdwValue)
{
    *pblDeMux = 1;
    *pdwValue = wDeMuxDuplex;
}

DWORD CLima::RequestVariant() const
{
    return 1;
}
