// The scan parameter check, one case per rule and reason, on a scanner that can do
// everything until a case takes a capability away.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/api/parameter_check.h"
#include "driver/device/models/scanner.h"
#include "tests/driver/api/api_fixture.h"

namespace {

// Checks the scan parameter rules without any device traffic, by giving a scanner object an
// inquiry answer and a request and asking whether the pair is acceptable. Each table entry starts
// from the same fully capable inquiry and plain gray request, changes one or both, and names the
// reason expected, or null for acceptance. The single parameterised test builds the scanner from
// the changed data, so a change has to be made before the inquiry is handed over. It then compares
// the reason text with the yes-or-no answer of the second check function.
typedef std::vector<BYTE> Inquiry;

// One row of the table. A row that expects a refusal usually clears a capability bit or oversteps
// a limit; a neighbouring row with a null reason often marks the other side of the same rule.
struct CheckCase {
    const char* szName;
    std::function<void(Inquiry&, SCANPARAMETER_VER200&)> change;
    // Model feature codes without the closing zero, which the test appends. An empty list stands
    // for a model with no special features.
    std::vector<Device_Features> features;
    const char* szExpected;  // null: accepted
};

// Sets depth together with mode because some rules look at both: mode 0x6000002 with its
// capability byte cleared passes at 8 bits and fails at 16. The low digit of the mode is the basic
// kind (2 gray, 4 colour, 6 IR, 7 UV) and the high part adds a format or a second image. So
// 0x8000004 is colour with IR, and it is refused as "Not support color" when the colour bits are
// gone.
void Mode(SCANPARAMETER_VER200& p, DWORD dwMode, BYTE bBits = 8)
{
    p.ScanMode = dwMode;
    p.BitsPerPixel = bBits;
}

// Clearing bits with &= ~mask removes one capability and leaves the rest of that inquiry byte. The
// reasons are compared in full, so their spelling is part of the expectation. Limits are tested
// from both sides: JPEG compression 4 passes and 5 fails, 128 fails and 129 passes, 132 passes and
// 133 fails. A duplex line count of 0x80000000 is too large, but 0xFFFFFFFF is accepted as an open
// length, and a front-only scan takes 0x80000000 too.
const CheckCase kCases[] = {
    {"Accepted", [](Inquiry&, SCANPARAMETER_VER200&) {}, {}, nullptr},
    {"Lineart", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0, 1); q[53] &= ~0x01; }, {}, "Not support Lineart (threshold control)"},
    {"Halftone", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 1, 1); q[53] &= ~0x02; }, {}, "Not support Halftone"},
    {"Gray", [](Inquiry& q, SCANPARAMETER_VER200&) { q[53] &= ~0x38; }, {}, "Not support Gray"},
    {"DynamicLineart", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 3, 1); q[52] &= ~0x08; }, {}, "Not support Lineart (Dynamic threshold)"},
    {"Color", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 4, 24); q[52] &= ~0x03; q[53] &= ~0x80; }, {}, "Not support color"},
    {"ColorByLowByteOnly", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 4, 24); q[52] &= ~0x03; }, {}, nullptr},
    {"ErrorDiffusion", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 5, 1); q[53] &= ~0x04; }, {}, "Not support Error Diffusion"},
    {"IR", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 6); q[56] = 0x20; }, {}, "Not support IR"},
    {"UV", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 7); q[56] = 0x10; }, {}, "Not support UV"},
    {"Ycc", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x1000004, 24); q[52] &= ~0x04; q[93] &= ~0x80; }, {}, "Not support YCC"},
    {"Ycc422", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x1000004, 24); q[52] &= ~0x04; q[93] &= ~0xC0; }, {7}, "Not support YCC422"},
    {"Ycc420", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x2000004, 24); q[93] &= ~0x80; }, {}, "Not support YCC420"},
    {"YccCompression", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x2000004, 24); p.Compression = 1; }, {}, "Not support YCC compression argument"},
    {"JpegHiddenByModel", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); }, {65}, "Not supported JPEG"},
    {"JpegTransfer", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); q[93] &= ~0x08; }, {}, "Not support set 0 JPEG"},
    {"JpegColor", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x4000004, 8); q[52] &= ~0x10; }, {}, "Not supported JPEG(Color mode)"},
    {"JpegColorByDepth", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x5000004, 24); q[52] &= ~0x10; }, {}, nullptr},
    {"JpegGrayByDepth", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x6000002, 8); q[51] = 0; }, {}, nullptr},
    {"JpegGray", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x6000002, 16); q[51] = 0; }, {}, "Not supported JPEG(Gray mode)"},
    {"JpegCompression4", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 4; }, {}, nullptr},
    {"JpegCompression5", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 5; }, {}, "Not support Jpeg compression argument"},
    {"JpegCompression128", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 128; }, {}, "Not support Jpeg compression argument"},
    {"JpegCompression129", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 129; }, {}, nullptr},
    {"JpegCompression132", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 132; }, {}, nullptr},
    {"JpegCompression133", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0x3000004, 24); p.Compression = 133; }, {}, "Not support Jpeg compression argument"},
    {"JbigLineart", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x7000003, 1); q[52] &= ~0x20; }, {}, "Not support JBIG Lineart"},
    {"JbigHalftone", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x7000001, 1); q[52] &= ~0x40; }, {}, "Not support JBIG Halftone"},
    {"JbigErrorDiffusion", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x7000005, 1); q[52] &= ~0x80; }, {}, "Not support JBIG ErrorDiffusion"},
    {"WithIR", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x8000002); q[56] = 0x20; }, {}, "Not support with IR"},
    {"WithIRColor", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x8000004, 24); q[52] &= ~0x03; q[53] &= ~0x80; }, {}, "Not support color"},
    {"WithUV", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x9000004, 24); q[56] = 0x10; }, {}, "Not support with UV"},
    {"WithUVGray", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x9000002); q[53] &= ~0x38; }, {}, "Not support Gray"},
    {"WithIRAndUV", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0xA000002); q[56] = 0x10; }, {}, "Not support with IR+UV"},
    {"IRAndUVNeedsNothingMore", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 0x9000006); q[53] = 0; q[52] = 0; }, {}, nullptr},
    {"UnknownModeBeforeResolution", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0xB000002); p.XRes = 9999; }, {}, "Unknown scan mode"},
    {"MethodSix", [](Inquiry&, SCANPARAMETER_VER200& p) { p.ScanMethod = 6; }, {}, "Device does not support this scan method"},
    {"FlatbedMissing", [](Inquiry& q, SCANPARAMETER_VER200& p) { p.ScanMethod = 0; q[55] &= ~0xA0; }, {}, "Device does not support this scan method"},
    {"DuplexMissing", [](Inquiry& q, SCANPARAMETER_VER200& p) { p.ScanMethod = 5; q[55] &= ~0x04; }, {}, "Device does not support this scan method"},
    {"FlatbedYAboveItsMotor", [](Inquiry&, SCANPARAMETER_VER200& p) { p.ScanMethod = 0; p.XRes = p.YRes = 400; }, {}, "Resolution exceed device's Maxmum resolution"},
    {"FeederYWithinItsMotor", [](Inquiry&, SCANPARAMETER_VER200& p) { p.XRes = p.YRes = 400; }, {}, nullptr},
    {"XAboveOptical", [](Inquiry&, SCANPARAMETER_VER200& p) { p.XRes = p.YRes = 601; }, {}, "Resolution exceed device's Maxmum resolution"},
    {"BelowMinimum", [](Inquiry&, SCANPARAMETER_VER200& p) { p.XRes = p.YRes = 75; }, {}, "Resolution exceed device's Minimum resolution"},
    {"Minimum75ByModel", [](Inquiry&, SCANPARAMETER_VER200& p) { p.XRes = p.YRes = 75; }, {67}, nullptr},
    {"XYDifferent", [](Inquiry& q, SCANPARAMETER_VER200& p) { p.YRes = 200; q[88] = 0; }, {}, "Device does not support X/Y resolution different"},
    {"PixelBoundary", [](Inquiry& q, SCANPARAMETER_VER200& p) { q[71] = 8; p.PixelNum = 2401; }, {}, "Pixel boundary is error"},
    {"PixelBoundaryZeroIsNone", [](Inquiry& q, SCANPARAMETER_VER200& p) { q[71] = 0; p.PixelNum = 2401; }, {}, nullptr},
    {"AlignedByDriverLineart", [](Inquiry&, SCANPARAMETER_VER200& p) { Mode(p, 0, 1); p.PixelNum = 2404; }, {28}, "Pixel boundary is error"},
    {"AlignedByDriverColorUntested", [](Inquiry& q, SCANPARAMETER_VER200& p) { Mode(p, 4, 24); q[72] = 8; p.PixelNum = 2401; }, {28}, nullptr},
    {"DuplexLineCountTooLarge", [](Inquiry&, SCANPARAMETER_VER200& p) { p.ScanMethod = 4; p.LineNum = 0x80000000; }, {}, "Line count is too large"},
    {"DuplexOpenLength", [](Inquiry&, SCANPARAMETER_VER200& p) { p.ScanMethod = 4; p.LineNum = 0xFFFFFFFF; }, {}, nullptr},
    {"FrontAnyLineCount", [](Inquiry&, SCANPARAMETER_VER200& p) { p.LineNum = 0x80000000; }, {}, nullptr},
    {"EjectDirection", [](Inquiry& q, SCANPARAMETER_VER200& p) { p.ExtParam0 = 3; q[92] = 0x7B; }, {}, "FW not support this direction of paper eject"},
    {"EjectDirectionSupported", [](Inquiry& q, SCANPARAMETER_VER200& p) { p.ExtParam0 = 3; q[92] = 0x04; }, {}, nullptr},
};

class ScanParameterCheck : public ::testing::TestWithParam<CheckCase> {};

// The order of the rules counts, not just their outcome: one case combines the unknown mode
// 0xB000002 with an XRes of 9999 and expects the mode to be named. Moving a rule in the checker
// can therefore break a case although every rule still works.
TEST_P(ScanParameterCheck, FirstFailingRuleNamesItsReason)
{
    const CheckCase& c = GetParam();
    Inquiry inquiry = CapableInquiry();
    SCANPARAMETER_UNION parameter;
    parameter.V200 = GrayRequest();
    // Must run before the scanner receives the inquiry, or the capability changes would not reach
    // the check.
    c.change(inquiry, parameter.V200);
    // GetParam returns a constant, so the list is copied before the zero is appended. The copy is
    // declared before the scanner and so is destroyed after it.
    std::vector<Device_Features> features = c.features;
    features.push_back(0);
    CScanner scanner(features.data());
    // Stops the case here if the inquiry is refused, since a reason found on an unfilled scanner
    // would mean nothing.
    ASSERT_TRUE(scanner.SetInquiryData(inquiry.data(), static_cast<DWORD>(inquiry.size())));
    scanner.SetAPScanParameter(&parameter);
    // The empty braces zero every other field, so the check has to manage with the scanner pointer
    // alone.
    CScannerManagerScannerItem item{};
    item.pScanner = &scanner;

    const char* szError = ScanParameterError(&item);
    // Null is replaced by a word because building a std::string from null is undefined. Using
    // strings also compares the text and not the addresses of two literals.
    EXPECT_EQ(std::string(szError ? szError : "accepted"), std::string(c.szExpected ? c.szExpected : "accepted"));
    // The two functions must agree: 1 exactly where no reason is given, 0 where there is one.
    EXPECT_EQ(CheckScanParameter(&item), c.szExpected ? 0 : 1);
}

// The last argument turns szName into the test's name, so a new row needs a name that is unique
// and made of letters, digits or underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Rules, ScanParameterCheck, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.szName); });

}  // namespace
