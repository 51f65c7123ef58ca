// DeviceState: the device's own part of a job context, the part the model objects read:
// the device's I/O and model objects and the weights of its colour-to-YCC conversion.
// The scanner manager's job context derives from it, so a context converts to it.
#pragma once

class IoObject;
class CScanner;

struct DeviceState {
    IoObject* pIoObject;  // owned
    CScanner* pScanner;   // owned
    double fYCCRPart;
    double fYCCGPart;
    double fYCCBPart;
};
