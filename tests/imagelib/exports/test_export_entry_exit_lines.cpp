// The entry, error and exit lines of the exports whose lines differ from the frame's usual
// pair: each names the export and the file it lives in, in its own shape.
#include <cstring>
#include <functional>
#include <vector>

#include "imagelib/cleanup/barcode_param.h"
#include "veltro/code_exports.h"
#include "veltro/form_and_book_exports.h"
#include "veltro/threshold_exports.h"
#include "imagelib/services/result_codes.h"
#include "veltro/jpeg_exports.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Calls exports with arguments that are refused, or that take a special path, and checks three
// things for each: the returned message, the status and the text the call adds to the trace log.
// The single test walks a table of LinesCase entries, each holding the call as a lambda beside
// what it must answer. All cases write to one shared log, so each is judged only on the text added
// since its own start. Expected pieces must appear in the order listed.
class ExportLinesTest : public LibraryStateTest {};

// The sizes agree with the 16-byte pixel array in the test: 4 lines of 4 bytes, one byte a pixel.
NIDATA GrayRecord()
{
    NIDATA ni;
    // Fields not set below must be zero: the gray encoder case expects Compression=0 in its error
    // line, and an image width and height of 0 on exit.
    std::memset(&ni, 0, sizeof(ni));
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = ni.InImage.Line = ni.InImage.BytesPerLine = 4;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    return ni;
}

struct LinesCase {
    const char* name;
    // Gets the test's valid source, output address, record and status; a lambda puts nullptr in
    // place of the argument its case leaves out.
    std::function<int64_t(const void* src, void** des, NIDATA* ni, int64_t* status)> call;
    int64_t msg, status;
    std::vector<const char*> lines;  // in this order
    // Looked for in the whole text of the call, wherever it stands. These are mostly the frame's
    // usual lines, which the export must not write beside its own.
    std::vector<const char*> absent;
};

TEST_F(ExportLinesTest, EachExportLogsItsOwnEntryAndExitLines)
{
    const std::vector<LinesCase> cases = {
        {"threshold without a record",
         [](const void* s, void** d, NIDATA*, int64_t* st) { return lThreshold(s, d, nullptr, nullptr, st); },
         SS_BITSUNSUPPORTED,
         ERR_NULLDESCRIPTOR,
         {"[threshold_exports.cpp:", "] lThreshold In\n", "lThreshold Error!!Bad value: pNi=(nil)\n",
          "] lThreshold Out=-4003\n"},
         {"lThreshold Out: Msg", "lThreshold In: pSrc"}},
        {"threshold without an output block",
         [](const void* s, void**, NIDATA* n, int64_t* st) {
             // The address passed is valid and only the pointer behind it is null, which this
             // export answers as an illegal input buffer.
             void* none = nullptr;
             return lThreshold(s, &none, n, nullptr, st);
         },
         SS_ILLEGALINPUTBUFFER,
         ERR_ILLEGALINPUTBUFFER,
         {"lThreshold In\n", "lThreshold Error!!Illegal input buffer", "lThreshold Out=-4007\n"},
         {}},
        {"barcode without its parameters",
         [](const void* s, void** d, NIDATA* n, int64_t* st) { return BarcodeDetection(s, d, n, nullptr, st); },
         SS_BITSUNSUPPORTED,
         ERR_NULLDESCRIPTOR,
         {"[code_exports.cpp:", "] BarcodeDetection in\n", "BarcodeDetection Error!!Bad value: pExtra=(nil)\n",
          "] BarcodeDetection out\n"},
         {"BarcodeDetection Out"}},
        {"barcode search line past the page",
         [](const void* s, void** d, NIDATA* n, int64_t* st) {
             // The 5 is what the log quotes as pExtra->Line; GrayRecord gives the page 4 lines, so
             // it lies past the end.
             BarcodeParam p{0, 0, -1, 5, 0, 0};
             return BarcodeDetection(s, d, n, &p, st);
         },
         SS_BITSUNSUPPORTED,
         ERR_ILLEGALDATA,
         {"BarcodeDetection in\n", "BarcodeDetection Error!!Bad value: pExtra->Line=5\n", "BarcodeDetection out\n"},
         {}},
        {"patch code without a record",
         [](const void* s, void** d, NIDATA*, int64_t* st) {
             // A real address, so that plCreateType is logged as 0x and the null record is what
             // gets refused.
             int64_t type = -1030;
             return PatchCode(s, d, nullptr, &type, st);
         },
         SS_BITSUNSUPPORTED,
         ERR_NULLDESCRIPTOR,
         {"] PatchCode In\n", "] PatchCode In: pSrc=0x", ", plCreateType=0x", "PatchCode Error!!Bad value: pNi=(nil)\n",
          "] PatchCode Out: Msg=-4003, Status=-1013\n"},
         {}},
        {"form paper reset of both sides",
         [](const void*, void**, NIDATA*, int64_t* st) {
             // With source, output, record and image flag all null the call is a reset, not an
             // error: it answers success.
             return ContFormPaper(nullptr, nullptr, nullptr, nullptr, st, 0, 0, 0, 0, 0);
         },
         SS_SUCCESS,
         ERR_NONE,
         {"[form_and_book_exports.cpp:",
          "] ContFormPaper In: pSrc=(nil), pDes=(nil), pNi=(nil), plDoGetImage=(nil)\n",
          "ContFormPaper Reset both side.\n", "ContFormPaper Out: Msg=0, Status=0\n"},
         {"ContFormPaper In\n"}},
        {"book page without a status",
         [](const void* s, void** d, NIDATA* n, int64_t*) { return BookScanCorrection(s, d, n, nullptr, nullptr); },
         SS_BITSUNSUPPORTED,
         99,
         {"] BookScanCorrection In: pSrc=0x", ", pStatus=(nil)\n", "BookScanCorrection Out: Error!!Bad value: pStatus=(nil)\n"},
         {}},
        {"decoder without a record",
         [](const void* s, void** d, NIDATA*, int64_t* st) { return JpegDecoder(s, d, nullptr, nullptr, st); },
         SS_BITSUNSUPPORTED,
         ERR_NULLDESCRIPTOR,
         {"[jpeg_exports.cpp:", "] JpegDecoder In\n", ", pNi=(nil), pulJpegSize=(nil)\n",
          "JpegDecoder Error!!Bad value: pNi=(nil), pulJpegSize=(nil)\n", "JpegDecoder Out: Msg=-4003, Status=-1013\n"},
         {}},
        {"encoder of gray without JPEG compression",
         [](const void* s, void** d, NIDATA* n, int64_t* st) {
             uint64_t size = 0;
             return JpegEncoder(s, d, n, &size, st);
         },
         SS_BITSUNSUPPORTED,
         ERR_BADSCANMODE,
         {"] JpegEncoder In\n", ", pulJFIFSize=0x", "] JpegEncoder Error!!Bad value: pNi->OutImage.Gray.Compression=0\n",
          "JpegEncoder Out: OutImage.ImageWidth=0, OutImage.ImageHeight=0, ulJFIFSize=0\n",
          "JpegEncoder Out: Msg=-4003, Status=-1006\n"},
         {}},
        {"encoder with Exif of a 16-bit raster",
         [](const void* s, void** d, NIDATA* n, int64_t* st) {
             uint64_t size = 0;
             // The expected refusal names the 16 bits, not the compression that stops the case
             // above at 0. Changing the record here touches no other case.
             n->OutImage.Color.Compression = 2;
             n->InImage.BitsPerPixel = 16;
             // The Exif export runs the plain encoder inside its own entry and exit lines, and
             // passes the inner codes -4002 and -1014 on unchanged.
             return JpegEncoderEXIF(s, d, n, nullptr, &size, st);
         },
         SS_NOTSUPPORT,
         ERR_NOTSUPPORT,
         {"] JpegEncoderEXIF In\n", "] JpegEncoder In\n",
          "JpegEncoder Error!!Not supported: pNi->InImage.BitsPerPixel=16\n",
          "JpegEncoder Out: Msg=-4002, Status=-1014\n", "JpegEncoderEXIF Out: Msg=-4002, Status=-1014\n"},
         {"JpegEncoderEXIF In:"}},
    };
    LogInto(kDebugTrace | 1);
    const uint8_t pixels[16] = {};
    for (const LinesCase& c : cases) {
        NIDATA ni = GrayRecord();
        void* out = nullptr;
        // Not a code the exports give here: the book case passes no status pointer and expects 99
        // to be still there.
        int64_t status = 99;
        // Without this mark a line from an earlier case could satisfy a later one, such as the
        // JpegEncoder entry line that both encoder cases expect.
        const size_t before = Log().size();
        EXPECT_EQ(c.call(pixels, &out, &ni, &status), c.msg) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(out, nullptr) << c.name;
        const std::string log = Log().substr(before);
        size_t at = 0;
        for (const char* line : c.lines) {
            const size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << line << "\n" << log;
            // The next search starts at this hit, not after it, so two equal pieces in a row would
            // match the same place. A piece not found leaves the position alone, and the rest are
            // still checked.
            if (found != std::string::npos) at = found;
        }
        for (const char* line : c.absent) EXPECT_EQ(log.find(line), std::string::npos) << c.name << ": " << line;
    }
}

}  // namespace
