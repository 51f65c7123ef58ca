// Record traces (see record_logging.h).
#include "backend/binding/record_logging.h"

#include <cstddef>

#include "backend/sanei/sanei_debug.h"

namespace {

// Passing a null pointer to %s is undefined in C, so the text pointers of the ability record go
// through here; a null one is logged as "(null)".
const char* Text(const char* s) { return s ? s : "(null)"; }

// Copies a fixed-size text field so that it is terminated for the log.
template <size_t N>
struct FieldText {
    // One byte more than the field: a field may use all its N bytes and so carry no terminator. A
    // 24-byte serial number needs 25 bytes here.
    char text[N + 1];
    // The reference to an array ties N to the field's declared length: FieldText<24> does not
    // compile for a 16-byte field, so a changed record layout shows up at build time.
    explicit FieldText(const char (&field)[N])
    {
        // Every byte is copied, even past a zero. The log still stops at the first zero, either
        // one from the field or the one added after the loop.
        for (size_t i = 0; i < N; ++i)
            text[i] = field[i];
        text[N] = '\0';
    }
};

}  // namespace

// Reads the record and changes nothing. The texts are reached through pointers, so what they point
// to must still be alive during the call; numbers are logged as they stand, neither checked nor
// converted.
void LogDeviceAbility(const DEVICEABILITY_VER200& a)
{
    DBG(3, "Version = %d \n", a.Version);
    DBG(3, "Size = %d \n", a.Size);
    // Unlike the fixed-size fields of the NVM records, these texts are read up to their own
    // terminator, so each one that is not null must have one.
    DBG(3, "VendorName = %s \n", Text(a.pVendorName));
    DBG(3, "ModelName = %s \n", Text(a.pModelName));
    DBG(3, "FWVersion = %s \n", Text(a.pFWVersion));
    DBG(3, "PortType = %s \n", Text(a.pPortType));
    DBG(3, "PortAddress = %s \n", Text(a.pPortAddress));
    DBG(3, "BaseRes = %d \n", a.BaseRes);
    DBG(3, "FlatbedMaxWidth = %u \n", a.FlatbedMaxWidth);
    DBG(3, "FlatbedMaxLength = %u \n", a.FlatbedMaxLength);
    DBG(3, "ADFMaxWidth = %u \n", a.ADFMaxWidth);
    DBG(3, "ADFMaxLength = %u \n", a.ADFMaxLength);
    DBG(3, "XPAMaxWidth = %u \n", a.XPAMaxWidth);
    DBG(3, "XPAMaxLength = %u \n", a.XPAMaxLength);
    DBG(3, "FlatbedMinWidth = %d \n", a.FlatbedMinWidth);
    DBG(3, "FlatbedMinLength = %d \n", a.FlatbedMinLength);
    DBG(3, "ADFMinWidth = %d \n", a.ADFMinWidth);
    DBG(3, "ADFMinLength = %d \n", a.ADFMinLength);
    DBG(3, "XPAMinWidth = %d \n", a.XPAMinWidth);
    DBG(3, "XPAMinLength = %d \n", a.XPAMinLength);
    DBG(3, "LongPageLengthIndex = %d \n", a.LongPageLengthIndex);
    DBG(3, "ImageType = 0x%X \n", a.ImageType);
    DBG(3, "DeviceType = 0x%X \n", a.DeviceType);
    DBG(3, "ScanMethod = 0x%X \n", a.ScanMethod);
    DBG(3, "OpticalRes = %d \n", a.OpticalRes);
    DBG(3, "ADFMotorRes = %d \n", a.ADFMotorRes);
    DBG(3, "FlatbedMotorRes = %d \n", a.FlatbedMotorRes);
    DBG(3, "ResolutionIndex = %d \n", a.ResolutionIndex);
    DBG(3, "HalftoneNum = %d \n", a.HalftoneNum);
    // All eight entries are logged, whatever HalftoneNum holds. The bound is a literal and does
    // not follow the array's declaration, so the two have to be changed together.
    for (int i = 0; i < 8; ++i)
        DBG(3, "HalftoneIndex[%d] = %d \n", i, a.HalftoneIndex[i]);
    DBG(3, "ErrorDiffusionNum = %d \n", a.ErrorDiffusionNum);
    // The same fixed bound of eight as above, independent of ErrorDiffusionNum.
    for (int i = 0; i < 8; ++i)
        DBG(3, "DiffusionIndex[%d] = %d \n", i, a.DiffusionIndex[i]);
    DBG(3, "LineartPixelBound = %d \n", a.LineartPixelBound);
    DBG(3, "GrayPixelBound = %d \n", a.GrayPixelBound);
    DBG(3, "ColorPixelBound = %d \n", a.ColorPixelBound);
    DBG(3, "HalftonePixelBound = %d \n", a.HalftonePixelBound);
    DBG(3, "DiffusionPixelBound = %d \n", a.DiffusionPixelBound);
    DBG(3, "Gray4bitsPixelBound = %d \n", a.Gray4bitsPixelBound);
    DBG(3, "ButtonFunctionNumber = %d \n", a.ButtonFunctionNumber);
    DBG(3, "UltraSonicSensorCount = %d \n", a.UltraSonicSensorCount);
    DBG(3, "YCbCrCapability = %d \n", a.YCbCrCapability);
    DBG(3, "MinimumRes = %d \n", a.MinimumRes);
    DBG(3, "FrontADFBackground = %d, %d, %d \n", a.FrontADFBackground_R,
        a.FrontADFBackground_G, a.FrontADFBackground_B);
    DBG(3, "RearADFBackground = %d, %d, %d \n", a.RearADFBackground_R, a.RearADFBackground_G,
        a.RearADFBackground_B);
    DBG(3, "FlatbedBackground = %d, %d, %d \n", a.FlatbedBackground_R, a.FlatbedBackground_G,
        a.FlatbedBackground_B);
    DBG(3, "ApplyLearningData = %d \n", a.ApplyLearningData);
    DBG(3, "ScannerCapability0 = 0x%X \n", a.ScannerCapability0);
    DBG(3, "ScannerCapability1 = 0x%X \n", a.ScannerCapability1);
    DBG(3, "ScannerCapability2 = 0x%X \n", a.ScannerCapability2);
    DBG(3, "ScannerCapability3 = 0x%X \n", a.ScannerCapability3);
    DBG(3, "ScannerCapability4 = 0x%X \n", a.ScannerCapability4);
}

// Logs a selection: the three pixel bounds and the reserved bytes of the record do not appear. The
// record is packed to single bytes, which puts ScannerCapability at offset 2; passing members by
// value, as here, copes with that, while an ordinary DWORD pointer to one would be misaligned.
void LogOlderAbility(const SCANNERABILITYEX& a)
{
    // The method and capability words are sets of bits, so they are logged in hex: a
    // ScannerCapability of 0x4400 has bits 10 and 14 set, long page and power saving.
    DBG(3, "ScanMethod = 0x%X \n", a.ScanMethod);
    DBG(3, "ScannerCapability = 0x%X \n", a.ScannerCapability);
    DBG(3, "ScannerCapability2 = 0x%X \n", a.ScannerCapability2);
    DBG(3, "ScannerCapability3 = 0x%X \n", a.ScannerCapability3);
    DBG(3, "DriverFunctionSupport2 = 0x%X \n", a.DriverFunctionSupport2);
    // The four sizes are in 1/300 inch and are not converted: 2550 in the log is 8.5 inches.
    DBG(3, "FlatbedMaxWidth = %u \n", a.FlatbedMaxWidth);
    DBG(3, "FlatbedMaxLength = %u \n", a.FlatbedMaxLength);
    DBG(3, "ADFMaxWidth = %u \n", a.ADFMaxWidth);
    DBG(3, "ADFMaxLength = %u \n", a.ADFMaxLength);
    DBG(3, "OpticalRes = %d \n", a.OpticalRes);
    DBG(3, "bBackgroundColor = %d \n", a.bBackgroundColor);
}

// A record that ConvertNvmBlock made from a version 100 block shows Version 200 and the size of
// the version 200 record here, not the header the driver sent.
void LogNvmData(const NVMDATA_VER200& n)
{
    DBG(3, "NVMData CtrlID = %d\n", n.CtrlID);
    DBG(3, "NVMData Version = %d\n", n.Version);
    DBG(3, "NVMData Size = %d\n", n.Size);
    DBG(3, "NVMData PadScanCount = %u\n", n.PadScanCount);
    DBG(3, "NVMData ADFSingleModeScanCount = %u\n", n.ADFSingleModeScanCount);
    DBG(3, "NVMData ADFDuplexModeScanCount = %u\n", n.ADFDuplexModeScanCount);
    DBG(3, "NVMData FletbedScanCount = %u\n", n.FletbedScanCount);
    DBG(3, "NVMData LeadingEdgeFletbed = %d\n", n.LeadingEdgeFletbed);
    DBG(3, "NVMData SideEdgeFletbed = %d\n", n.SideEdgeFletbed);
    DBG(3, "NVMData LeadingEdgeADFFrontPage = %d\n", n.LeadingEdgeADFFrontPage);
    DBG(3, "NVMData SideEdgeADFFrontPage = %d\n", n.SideEdgeADFFrontPage);
    DBG(3, "NVMData LeadingEdgeADFRearPage = %d\n", n.LeadingEdgeADFRearPage);
    DBG(3, "NVMData SideEdgeADFRearPage = %d\n", n.SideEdgeADFRearPage);
    DBG(3, "NVMData BornMonth = %d\n", n.BornMonth);
    DBG(3, "NVMData BornDay = %d\n", n.BornDay);
    DBG(3, "NVMData BornYear = %d\n", n.BornYear);
    DBG(3, "NVMData FirstScanMonth = %d\n", n.FirstScanMonth);
    DBG(3, "NVMData FirstScanDay = %d\n", n.FirstScanDay);
    DBG(3, "NVMData FirstScanYear = %d\n", n.FirstScanYear);
    DBG(3, "NVMData VerticalMagnification = %d\n", n.VerticalMagnification);
    DBG(3, "NVMData HorizontalMagnification = %d\n", n.HorizontalMagnification);
    DBG(3, "NVMData CCDType = %d\n", n.CCDType);
    DBG(3, "NVMData ScanSpeed = %d\n", n.ScanSpeed);
    // The temporary FieldText lives until the end of the full expression, long enough for the
    // logging call to read its text. A pointer to that text kept for a later statement would
    // dangle.
    DBG(3, "NVMData SN = %s\n", FieldText<24>(n.SN).text);
    DBG(3, "NVMData PowerSavingTime = %d\n", n.PowerSavingTime);
    DBG(3, "NVMData RollerCount = %u\n", n.RollerCount);
    DBG(3, "NVMData MultifeedCount = %u\n", n.MultifeedCount);
    DBG(3, "NVMData JamCount = %u\n", n.JamCount);
    DBG(3, "NVMData IdentifyInfo = %s\n", FieldText<16>(n.IdentifyInfo).text);
    DBG(3, "NVMData FormalName = %s\n", FieldText<16>(n.FormalName).text);
    DBG(3, "NVMData PreFeed = %d\n", n.PreFeed);
    DBG(3, "NVMData PreFeedTime = %d\n", n.PreFeedTime);
    DBG(3, "NVMData FunctionIndex = %d\n", n.FunctionIndex);
    DBG(3, "NVMData PowerOffTime = %d\n", n.PowerOffTime);
    DBG(3, "NVMData PowerOnTime = %u\n", n.PowerOnTime);
    // ConvertNvmBlock leaves the roller counters of a version 100 block at zero, so a 0 can mean
    // that the block had no such counter.
    DBG(3, "NVMData ReverseRollerCount = %u\n", n.ReverseRollerCount);
    DBG(3, "NVMData PickupRollerCount = %u\n", n.PickupRollerCount);
}

// Uses the same prefix and field names as LogNvmData, so one search of the log finds the serial
// number and the power times of either interface. The reserved bytes are not logged.
void LogOlderNvmData(const NVMDATA& n)
{
    DBG(3, "NVMData SN = %s\n", FieldText<24>(n.SN).text);
    DBG(3, "NVMData PowerSavingTime = %d\n", n.PowerSavingTime);
    DBG(3, "NVMData PowerOffTime = %d\n", n.PowerOffTime);
}

void LogImageInfo(int level, const char* title, const Image_Info& info)
{
    // The title goes through %s so that a percent sign in it is printed and not taken as a
    // conversion. No newline is added, so the caller's title has to bring its own.
    DBG(level, "%s", title);
    DBG(level, "imageInfo.Width = %u\n", info.Width);
    DBG(level, "imageInfo.Height = %u\n", info.Height);
    DBG(level, "imageInfo.BytesPerLine = %u\n", info.BytesPerLine);
    DBG(level, "imageInfo.BitsPerPixel = %d\n", info.BitsPerPixel);
    DBG(level, "imageInfo.Resolution = %d\n", info.Resolution);
}
