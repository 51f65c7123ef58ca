// The common frame of the image exports (see export_frame.h).
#include <cstdio>
#include <cstring>

#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/record_shape.h"

// Takes an export from its arguments to its answer through one shared result. Each check that
// fails, and the engine's translated or caught outcome, overwrites that result, and a negative
// message in it makes the padding and output-dump steps do nothing. The write-back must come
// before the output dump, which reads the size back from the record. Finish comes last: it settles
// the output step and the call by the final result, then stores the status and returns the
// message. An export that threw has no frame left, so a free function builds its answer instead.
ImageResult MapEngineResult(int64_t engineResult, bool hasSpecialResult)
{
    // Tested ahead of the general rules, which would make 2 and 102 plain successes and send -102
    // to the default failure.
    if (hasSpecialResult && (engineResult == 2 || engineResult == 102 || engineResult == -102))
        return {SS_SUCCESS, ERR_SPECIALRESULT};
    if (engineResult >= 0) return {SS_SUCCESS, ERR_NONE};
    switch (engineResult) {
    case -2: return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    case -3: return {SS_PROCESSFAIL, ERR_UNKNOWNFAIL};
    case -4: return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    case -9: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case -10: return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    // Negative values without a case of their own, such as -1 or -5, end here, as does -102 when
    // hasSpecialResult is false.
    default: return {SS_UNKNOWNFAIL, ERR_ILLEGALDATA};
    }
}

int64_t ExportThrew(const char* name, int64_t* pStatus, const char* file, int line) noexcept
{
    ImageResult answer{SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL};
    try {
        // Throws the exception held by the caller's handler again, so that it can be sorted by
        // type. With no exception being handled, this statement ends the process through
        // std::terminate, so the function may only be called from inside a catch block.
        throw;
    } catch (const std::bad_alloc&) {
        answer = {SS_LOWMEMORY, ERR_LOWMEMORY};
    } catch (...) {
    }
    if (pStatus) *pStatus = answer.status;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VeltroSourceName(file), line, name, int(answer.msg),
         int(answer.status));
    return answer.msg;
}

void FormatPageDigits(uint32_t page, char* buffer)
{
    // The remainder keeps the text to four digits, which with the terminator fill the 5 bytes
    // exactly; page 7 gives "0007".
    std::snprintf(buffer, 5, "%04u", page % 10000);
}

namespace {

// "a=0x.., b=0x.." over the pointers of a kPointerList entry line.
void FormatPointerList(const ExportLines& lines, char* list, size_t size)
{
    // Leaves a valid empty text when pointerCount is 0.
    list[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < lines.pointerCount && used < size; ++i) {
        int n = std::snprintf(list + used, size - used, "%s%s=%p", i ? ", " : "", lines.pointers[i].name,
                              lines.pointers[i].pointer);
        if (n < 0) break;
        // snprintf returns the length it wanted, not what it wrote, so used can pass size. With
        // size 256, used 250 and an entry of 20 characters, used becomes 270 and the loop ends
        // with the list cut at 255 characters. The loop's test also keeps size - used from
        // wrapping.
        used += size_t(n);
    }
}

}  // namespace

// Of lines only the exit shape is kept, so a temporary will do there. The name and prefix are kept
// as pointers and must outlive the frame.
ExportFrame::ExportFrame(const char* name, const char* dumpPrefix, const void* pSrc, void** pDes,
                         NIDATA* pNi, int64_t* pStatus, const ExportLines& lines, const char* file, int line)
    : name_(name), prefix_(dumpPrefix), file_(VeltroSourceName(file)), pSrc_(pSrc), pDes_(pDes),
      pNi_(pNi), pStatus_(pStatus), exit_(lines.exit)
{
    using Entry = ExportLines::Entry;
    if (pStatus_) *pStatus_ = ERR_NONE;
    if (lines.entry == Entry::kPlainIn) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s in\n", file_, line, name_);
        return;
    }
    if (lines.entry == Entry::kPointerList) {
        // The list is only formatted for a log that takes it: strips come many a page.
        if (!LogLevelAllows(kLogExport)) return;
        char list[256];
        FormatPointerList(lines, list, sizeof(list));
        MDBG(kLogExport, "", "", "[%s:%d] %s In: %s\n", file_, line, name_, list);
        return;
    }
    // kInThenPointers and kIn both write this bare line; kIn then stops, while kInThenPointers
    // goes on to the pointer line that kPointers writes alone.
    if (lines.entry != Entry::kPointers) MDBG(kLogExport, "", "", "[%s:%d] %s In\n", file_, line, name_);
    if (lines.entry == Entry::kIn) return;
    if (lines.extraName)
        MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, %s=%p\n", file_, line, name_, pSrc_,
             static_cast<void*>(pDes_), static_cast<void*>(pNi_), lines.extraName, lines.extra);
    else
        MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p\n", file_, line, name_, pSrc_,
             static_cast<void*>(pDes_), static_cast<void*>(pNi_));
}

bool ExportFrame::CheckRecord(int line)
{
    return CheckPointer(pNi_, "pNi", line);
}

bool ExportFrame::CheckPointer(const void* pointer, const char* field, int line)
{
    if (pointer) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: %s=%p\n", file_, line, name_, field, pointer);
    Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
    return false;
}

bool ExportFrame::CheckBuffers(bool needOutputBlock, int line)
{
    // *pDes is read only after pDes is known to be set, and only when the caller needs a block
    // already there.
    if (pSrc_ && pDes_ && (!needOutputBlock || *pDes_)) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", file_, line,
         name_, pSrc_, static_cast<void*>(pDes_));
    Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}

bool ExportFrame::CheckScanMode(bool accepted, int line)
{
    if (accepted) return true;
    // The caller has judged the mode already; the record is read just for the log, where -1 stands
    // for a missing record.
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: pNi->InImage.ScanMode=%d\n", file_, line,
         name_, pNi_ ? int(pNi_->InImage.ScanMode) : -1);
    Fail(SS_BITSUNSUPPORTED, ERR_BADSCANMODE);
    return false;
}

bool ExportFrame::CheckBits(bool accepted, bool asNotSupported, int line)
{
    if (accepted) return true;
    int bits = pNi_ ? int(pNi_->InImage.BitsPerPixel) : -1;
    if (asNotSupported) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Not supported: pNi->InImage.BitsPerPixel=%d\n",
             file_, line, name_, bits);
        Fail(SS_NOTSUPPORT, ERR_NOTSUPPORT);
    } else {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: pNi->InImage.BitsPerPixel=%d\n", file_,
             line, name_, bits);
        Fail(SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED);
    }
    return false;
}

bool ExportFrame::CheckShape(ImageResult refusal, int line)
{
    // A missing record passes here, so CheckRecord has to run first for it to be refused.
    const char* fault = pNi_ ? RecordShapeFault(pNi_->InImage) : nullptr;
    if (!fault) return true;
    const NIInImage& in = pNi_->InImage;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: %s (ScanMode=%d, BitsPerPixel=%d, SamplePerPixel=%d, "
         "Pixel=%u, Line=%u, BytesPerLine=%u, x=%d, y=%d)\n", file_, line, name_, fault, int(in.ScanMode),
         int(in.BitsPerPixel), int(in.SamplePerPixel), unsigned(in.Pixel), unsigned(in.Line),
         unsigned(in.BytesPerLine), int(in.x), int(in.y));
    SetResult(RecordShapeRefusal(in, refusal));
    return false;
}

bool ExportFrame::CheckParameter(bool accepted, int64_t status, const char* field, int64_t value,
                                 int line)
{
    if (accepted) return true;
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: %s=%ld\n", file_, line, name_,
         field ? field : "", long(value));
    Fail(SS_BITSUNSUPPORTED, status);
    return false;
}

void ExportFrame::DumpInput(bool rasterSource)
{
    // A JPEG input is a stream, not the raster that InImage describes.
    if (!pSrc_ || !pNi_ || (!rasterSource && (pNi_->InImage.ScanMode & kModeJpegFlag))) return;
    const NIInImage& in = pNi_->InImage;
    char page[5], name[64];
    FormatPageDigits(in.CurPages, page);
    std::snprintf(name, sizeof(name), "%s_%s_pSrc.tif", prefix_, page);
    MDBG_IMG(kLogPlain, pSrc_, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine),
             ColorModeOf(in.ScanMode), in.XRes, in.YRes, name);
}

void ExportFrame::LogDetail(bool withOutMode, int line)
{
    if (!pNi_) return;
    MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n",
         file_, line, name_, pNi_->InImage.ScanType, pNi_->InImage.ScanMode);
    MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.CurPages=%d\n", file_, line, name_,
         pNi_->InImage.CurPages);
    if (withOutMode)
        MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->OutImage.OutMode=%d\n", file_, line, name_,
             pNi_->OutImage.OutMode);
}

void* ExportFrame::OutputBlock() const
{
    // An attached step decides alone: if its block is null the answer is null, with no fallback to
    // *pDes.
    if (step_) return step_->Block();
    return pDes_ ? *pDes_ : nullptr;
}

void ExportFrame::ClearOutputPadding()
{
    if (Failed() || !pNi_ || !OutputBlock()) return;
    const NIInImage& in = pNi_->InImage;
    // Both widths come from the input record, so this fits only an output laid out with the
    // source's stride and line count. With a row of 300 bytes and a stride of 304, bytes 300 to
    // 303 of each line are cleared.
    const uint64_t stride = StrideOf(in), row = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    auto* out = static_cast<uint8_t*>(OutputBlock());
    // The test of stride against row guards an unsigned subtraction: with a stride below the row,
    // stride - row would wrap to a huge length. The offset is computed in 64 bits, so large images
    // do not overflow it.
    for (uint64_t y = 0; stride > row && y < in.Line; ++y) std::memset(out + y * stride + row, 0, stride - row);
}

// Does not look at the result, so the size is written after a failure too, unless the export
// returns before calling it.
void ExportFrame::WriteBack(uint32_t width, uint32_t height, int line)
{
    if (!pNi_) return;
    pNi_->OutImage.ImageWidth = width;
    pNi_->OutImage.ImageHeight = height;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d\n", file_,
         line, name_, int(width), int(height));
    if (pDes_)
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: *pDes=%p\n", file_, line, name_, OutputBlock());
}

void ExportFrame::DumpOutput(uint32_t bitsPerPixel, uint32_t colourKind)
{
    if (Failed() || !OutputBlock() || !pNi_) return;
    const NIOutImage& out = pNi_->OutImage;
    // The stride is worked out from the written-back width, not taken from the source, so the dump
    // reads the output as rows of that minimum length.
    uint64_t stride = MinBytesPerLine(out.ImageWidth, bitsPerPixel);
    // The dump takes the stride as int32_t, and a larger one would not survive the cast.
    if (stride > uint64_t(INT32_MAX)) return;
    char page[5], name[64];
    FormatPageDigits(pNi_->InImage.CurPages, page);
    std::snprintf(name, sizeof(name), "%s_%s_pDes.tif", prefix_, page);
    MDBG_IMG(kLogPlain, OutputBlock(), int32_t(out.ImageWidth), int32_t(out.ImageHeight), int32_t(stride),
             colourKind, pNi_->InImage.XRes, pNi_->InImage.YRes, name);
}

int64_t ExportFrame::Finish(int line)
{
    using Exit = ExportLines::Exit;
    // A call that gives up after memory ran out says so, whatever its engine made of it.
    if (Failed() && call_.AllocationFailed()) result_ = {SS_LOWMEMORY, ERR_LOWMEMORY};
    // Both settlements take the outcome from result_, so it must be final by now; a SetResult or
    // Fail after this point would reach neither them nor the caller's status.
    if (step_) step_->Settle(Failed());
    call_.Settle(Failed());
    if (pStatus_) *pStatus_ = result_.status;
    if (exit_ == Exit::kPlainOut)
        MDBG(kLogPlain, "", "", "[%s:%d] %s out\n", file_, line, name_);
    else if (exit_ == Exit::kMsg)
        MDBG(kLogExport, "", "", "[%s:%d] %s Out=%d\n", file_, line, name_, int(result_.msg));
    else
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", file_, line, name_,
             int(result_.msg), int(result_.status));
    // The message is the return value, while the status travels only through pStatus and is lost
    // to the caller when that is NULL.
    return result_.msg;
}
