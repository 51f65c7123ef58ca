// DumpImageProcessVariables: the stage names and record fields of a stage list. Each
// record kind is described once by a table of its fields (name, offset, kind).
#include "driver/job/stage_list_dump.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "driver/device/models/stage_parameters.h"
#include "driver/support/debug_log.h"

namespace {

// The kind sets both how many bytes FieldLine takes at a field's offset and how it prints them:
// kDword one DWORD, kByte one byte, kDouble one double shown with three decimals, kRatio two
// DWORDs in a row shown as a fraction. Nothing checks the kind against the member's type, so a
// table entry must name the kind that fits its member.
enum FieldKind { kDword, kByte, kDouble, kRatio };

struct DumpField {
    const char* szName;
    // Counted in bytes from the start of the stage's parameter record, which is handled as raw
    // bytes.
    size_t offset;
    FieldKind eKind;
};

// The records of stages the chain does not build but lists may still name.
struct PixelColorRecord {
    DWORD Pixel;
    BYTE blColor;
};

// The label is the member's own spelling, so renaming a record member also changes the text in the
// log.
#define FIELD(record, member, kind) {#member, offsetof(record, member), kind}
// The index is turned into text as well, so it has to be written as a plain number. The null
// pointer is not followed, because sizeof only looks at the type. For dwSkipLines and index 2 the
// label is "dwSkipLines[2]" and the offset is that of the array plus two elements.
#define FIELD_AT(record, member, index, kind) {#member "[" #index "]", offsetof(record, member) + (index) * sizeof(((record*)nullptr)->member[0]), kind}

// Shared by many stage ids, among them 1, 4, 7 and the no-processing one, so the record of each
// must hold a DWORD at the offset Pixel has here.
const DumpField kPixelFields[] = {FIELD(CImageProcess_Parameter_Pixel, Pixel, kDword)};
// Serves stages 2, 3, 5 and 6; a change to this record's layout affects the dump of all four.
const DumpField kColorToGrayFields[] = {
    FIELD(CImageProcess_Parameter_ColorToGray, Pixel, kDword),
    FIELD(CImageProcess_Parameter_ColorToGray, CofficientR, kDouble),
    FIELD(CImageProcess_Parameter_ColorToGray, CofficientG, kDouble),
    FIELD(CImageProcess_Parameter_ColorToGray, CofficientB, kDouble),
    FIELD(CImageProcess_Parameter_ColorToGray, ColorFilter, kByte)};
const DumpField kLineartFields[] = {FIELD(CImageProcess_Parameter_G8ToLineart, Pixel, kDword),
                                    FIELD(CImageProcess_Parameter_G8ToLineart, bThreshold, kByte)};
const DumpField kHalftoneFields[] = {FIELD(CImageProcess_Parameter_G8ToHalftone, Pixel, kDword),
                                     FIELD(CImageProcess_Parameter_G8ToHalftone, blCustomHalftoneTable, kByte),
                                     FIELD(CImageProcess_Parameter_G8ToHalftone, bTableIndex, kByte)};
// Used for stage 16 and also for stage 29, whose record therefore has to share this layout.
const DumpField kYccToColorFields[] = {FIELD(CImageProcess_Parameter_YCCToC24, Pixel, kDword),
                                       FIELD(CImageProcess_Parameter_YCCToC24, fYCCRPart, kDouble),
                                       FIELD(CImageProcess_Parameter_YCCToC24, fYCCGPart, kDouble),
                                       FIELD(CImageProcess_Parameter_YCCToC24, fYCCBPart, kDouble),
                                       FIELD(CImageProcess_Parameter_YCCToC24, blApplyGamma, kByte)};
const DumpField kColorToYccFields[] = {FIELD(CImageProcess_Parameter_C24ToR2YCC, Pixel, kDword),
                                       FIELD(CImageProcess_Parameter_C24ToR2YCC, fYCCRPart, kDouble),
                                       FIELD(CImageProcess_Parameter_C24ToR2YCC, fYCCGPart, kDouble),
                                       FIELD(CImageProcess_Parameter_C24ToR2YCC, fYCCBPart, kDouble)};
// dwYRateFraction is the only kRatio field. Its entry names one member but also covers the DWORD
// directly behind it, which is printed as the denominator, so the two must stay adjacent in the
// record.
const DumpField kScaleFields[] = {FIELD(CImageProcess_Parameter_Scale, dwSrcWidth, kDword),
                                  FIELD(CImageProcess_Parameter_Scale, dwSrcLength, kDword),
                                  FIELD(CImageProcess_Parameter_Scale, dwDestWidth, kDword),
                                  FIELD(CImageProcess_Parameter_Scale, dwDestLength, kDword),
                                  FIELD(CImageProcess_Parameter_Scale, dwYRateFraction, kRatio),
                                  FIELD(CImageProcess_Parameter_Scale, dwBitsPerPixel, kDword)};
const DumpField kCutFields[] = {FIELD(CImageProcess_Parameter_CutImage, Pixel, kDword),
                                FIELD(CImageProcess_Parameter_CutImage, blColor, kByte),
                                FIELD(CImageProcess_Parameter_CutImage, blDelayCutTop, kByte),
                                FIELD(CImageProcess_Parameter_CutImage, dwCutLeft, kDword),
                                FIELD(CImageProcess_Parameter_CutImage, dwCutRight, kDword),
                                FIELD(CImageProcess_Parameter_CutImage, dwCutTop, kDword)};
// An array gets one entry per element, since a field line prints a single value.
const DumpField kLineDifferenceFields[] = {FIELD(CImageProcess_Parameter_LineDifference, Pixel, kDword),
                                           FIELD_AT(CImageProcess_Parameter_LineDifference, dwSkipLines, 0, kDword),
                                           FIELD_AT(CImageProcess_Parameter_LineDifference, dwSkipLines, 1, kDword),
                                           FIELD_AT(CImageProcess_Parameter_LineDifference, dwSkipLines, 2, kDword)};
const DumpField kPixelColorFields[] = {FIELD(PixelColorRecord, Pixel, kDword), FIELD(PixelColorRecord, blColor, kByte)};
const DumpField kTrueGrayFields[] = {FIELD(CImageProcess_Parameter_RomeoYCC422ToTrueGray, Pixel, kDword),
                                     FIELD(CImageProcess_Parameter_RomeoYCC422ToTrueGray, blApplyGamma, kByte)};
const DumpField kCisPackFields[] = {FIELD(CImageProcess_Parameter_RomeoCisPack, dwLeft, kDword),
                                    FIELD(CImageProcess_Parameter_RomeoCisPack, dwPixels, kDword),
                                    FIELD(CImageProcess_Parameter_RomeoCisPack, dwPixelSize, kDword),
                                    FIELD(CImageProcess_Parameter_RomeoCisPack, dwResolution, kDword),
                                    FIELD(CImageProcess_Parameter_RomeoCisPack, blReverse, kByte)};
// Fields are printed in table order, whatever their order in the record, so entries can be
// regrouped here without touching the offsets.
const DumpField kSectionPackFields[] = {
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, dwPixelsPerSection, kDword),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, dwBytesPerPixel, kDword),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, dwLeft, kDword),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, dwPixels, kDword),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, blReverse, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, blNotReorderSection, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, blNotCutUnUsedPixels, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection0Left, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection0Right, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection1Left, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection1Right, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection2Left, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection2Right, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection3Left, kByte),
    FIELD(CImageProcess_Parameter_PapaRgbCisPack, bCutSection3Right, kByte),
    FIELD_AT(CImageProcess_Parameter_PapaRgbCisPack, bSectionOrder, 0, kByte),
    FIELD_AT(CImageProcess_Parameter_PapaRgbCisPack, bSectionOrder, 1, kByte),
    FIELD_AT(CImageProcess_Parameter_PapaRgbCisPack, bSectionOrder, 2, kByte),
    FIELD_AT(CImageProcess_Parameter_PapaRgbCisPack, bSectionOrder, 3, kByte)};
const DumpField kMirrorFields[] = {FIELD(CImageProcess_Parameter_HorizontalMirror, dwPixelPerLine, kDword),
                                   FIELD(CImageProcess_Parameter_HorizontalMirror, dwBytePerPixel, kDword)};
const DumpField kPaddingFields[] = {FIELD(CImageProcess_Parameter_LeftRightPadding, dwSourceBytesPerLine, kDword),
                                    FIELD(CImageProcess_Parameter_LeftRightPadding, dwLeftPaddingBytes, kDword),
                                    FIELD(CImageProcess_Parameter_LeftRightPadding, dwRightPaddingBytes, kDword),
                                    FIELD(CImageProcess_Parameter_LeftRightPadding, bPaddingValue, kByte)};
const DumpField kWidthFields[] = {FIELD(CImageProcess_Parameter_ModifyWidth, dwSrcBytesPerLine, kDword),
                                  FIELD(CImageProcess_Parameter_ModifyWidth, dwDstBytesPerLine, kDword),
                                  FIELD(CImageProcess_Parameter_ModifyWidth, bPaddingValue, kByte)};

#undef FIELD
#undef FIELD_AT

// Ties a stage id to its record layout. A null pFields goes with a count of 0 and gives a stage
// that is listed by name only.
struct StageDump {
    DWORD dwStageId;
    const char* szName;  // null: the name of the chain's table
    const DumpField* pFields;
    size_t count;
};

// The count comes from sizeof, which works only on a real array. Stage 28 has no field table, so
// its row is written out by hand with a null pointer and 0.
#define STAGE(id, name, fields) {id, name, fields, sizeof(fields) / sizeof(fields[0])}

// Rows are found by id, not by position, so their order is free. A name given here wins over the
// one in the chain's table.
const StageDump kStages[] = {
    STAGE(1, "Color 48 to Color 24", kPixelFields),
    STAGE(2, "Color 48 to Gray 16", kColorToGrayFields),
    STAGE(3, "Color 48 to Gray 8", kColorToGrayFields),
    STAGE(4, nullptr, kPixelFields),
    STAGE(5, nullptr, kColorToGrayFields),
    STAGE(6, nullptr, kColorToGrayFields),
    STAGE(7, "Gray 16 to Color 48", kPixelFields),
    STAGE(8, "Gray 16 to Color 24", kPixelFields),
    STAGE(9, "Gray 16 to Gray 8", kPixelFields),
    STAGE(10, "Gray 8 to Color 48", kPixelFields),
    STAGE(11, "Gray 8 to Color 24", kPixelFields),
    STAGE(12, nullptr, kPixelFields),
    STAGE(13, nullptr, kLineartFields),
    STAGE(14, nullptr, kHalftoneFields),
    STAGE(15, nullptr, kPixelFields),
    STAGE(16, nullptr, kYccToColorFields),
    STAGE(17, nullptr, kColorToYccFields),
    STAGE(18, nullptr, kPixelFields),
    STAGE(19, nullptr, kScaleFields),
    STAGE(20, nullptr, kScaleFields),
    STAGE(21, nullptr, kScaleFields),
    STAGE(22, nullptr, kCutFields),
    STAGE(23, nullptr, kLineDifferenceFields),
    STAGE(24, "Sierra Duplex to Face Down", kPixelColorFields),
    STAGE(25, "Sierra Duplex to Face Up", kPixelColorFields),
    STAGE(26, nullptr, kPixelFields),
    STAGE(27, "R2 Shift bug", kPixelColorFields),
    {28, nullptr, nullptr, 0},
    STAGE(29, nullptr, kYccToColorFields),
    STAGE(30, nullptr, kTrueGrayFields),
    STAGE(31, nullptr, kCisPackFields),
    STAGE(32, nullptr, kSectionPackFields),
    STAGE(33, nullptr, kMirrorFields),
    STAGE(34, nullptr, kPaddingFields),
    STAGE(35, nullptr, kWidthFields),
    STAGE(IMAGE_PROCESS_NO_PROCESSING, nullptr, kPixelFields),
};

#undef STAGE

// Returns null for an id without a row; the caller still lists such a stage, but without fields.
const StageDump* FindStageDump(DWORD dwStageId)
{
    for (const StageDump& stage : kStages)
        if (stage.dwStageId == dwStageId) return &stage;
    return nullptr;
}

// T must be a type that can be copied byte by byte, and the record must hold at least offset plus
// sizeof(T) bytes.
template <typename T>
T FieldValue(const BYTE* pRecord, size_t offset)
{
    T value;
    // Copying avoids reading through a cast pointer, so neither alignment nor aliasing rules
    // matter for the raw record.
    std::memcpy(&value, pRecord + offset, sizeof value);
    return value;
}

// The switch has no default, so a new FieldKind needs its own case here to fill the buffer.
std::string FieldLine(const BYTE* pRecord, const DumpField& field)
{
    // snprintf cuts a longer line to fit and still ends it with a null character.
    char szLine[128];
    switch (field.eKind) {
    case kDword: std::snprintf(szLine, sizeof szLine, " -> %s : %d", field.szName, FieldValue<DWORD>(pRecord, field.offset)); break;
    case kByte: std::snprintf(szLine, sizeof szLine, " -> %s : %d", field.szName, pRecord[field.offset]); break;
    case kDouble: std::snprintf(szLine, sizeof szLine, " -> %s : %.3f", field.szName, FieldValue<double>(pRecord, field.offset)); break;
    // With 3 and 2 in the two DWORDs the line reads " -> dwYRateFraction : 3/2".
    case kRatio:
        std::snprintf(szLine, sizeof szLine, " -> %s : %d/%d", field.szName, FieldValue<DWORD>(pRecord, field.offset),
                      FieldValue<DWORD>(pRecord, field.offset + sizeof(DWORD)));
        break;
    }
    // The conversion to std::string copies the text before the local buffer goes out of scope.
    return szLine;
}

}  // namespace

// Gives one heading line per list entry, each followed by that stage's field lines. pList must
// hold count entries; with a count of 0 it is not touched and the result is empty.
std::vector<std::string> StageListLines(unsigned count, const CImageProcess_InitializeParameter* pList)
{
    std::vector<std::string> lines;
    char szLine[128];
    for (unsigned i = 0; i < count; ++i) {
        const StageDump* pStage = FindStageDump(pList[i].dwStageId);
        const CImageProcess_FunctionTableRow* pRow = FindImageProcessStage(pList[i].dwStageId);
        // The name is taken from the dump table first, then from the chain's table. Stage 1 is
        // thus always "Color 48 to Color 24", while stage 4 has a null name here and depends on
        // its chain row.
        const char* szName = pStage && pStage->szName ? pStage->szName : pRow ? pRow->szLogName : nullptr;
        // The number printed is the position in the list, not the stage id: a list that starts
        // with stage 19 shows it as Stage 0.
        std::snprintf(szLine, sizeof szLine, "ImageProcess Stage %d : %s", i, szName ? szName : "?");
        lines.push_back(szLine);
        // The heading is already stored, so a stage that can't be detailed still appears in the
        // dump. A stage with no name in either table is shown as "?" and gets no field lines, even
        // if it has a record.
        if (!pStage || !szName || !pList[i].pParameter) continue;
        // The parameter pointer carries no type, so the stage id alone decides how the record is
        // read. It must point to the record kind that the id's row describes.
        const BYTE* pRecord = static_cast<const BYTE*>(pList[i].pParameter);
        // For stage 28 the count of 0 keeps the null pFields from being used.
        for (size_t f = 0; f < pStage->count; ++f) lines.push_back(FieldLine(pRecord, pStage->pFields[f]));
    }
    return lines;
}

void DumpImageProcessVariables(unsigned level, unsigned count, const CImageProcess_InitializeParameter* pList)
{
    // Tested before the lines are built, so a dump that is switched off costs no lookups or string
    // work. With gdwDebugLevel at 2, a call with level 3 returns here and one with level 2 prints.
    if (level > gdwDebugLevel) return;
    // The line is passed as an argument to "%s", so a percent sign in a stage name is not taken
    // for a format.
    for (const std::string& line : StageListLines(count, pList)) DbgPrintf(level, "%s", line.c_str());
}
