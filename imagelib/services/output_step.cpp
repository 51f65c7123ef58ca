#include "imagelib/services/output_step.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/services/block_registry.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"
#include "veltro/lifecycle_exports.h"

namespace {

bool Overlap(const void* a, uint64_t aBytes, const void* b, uint64_t bBytes)
{
    // By distances, so that a size out of reach cannot wrap the sum.
    const auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
    return x >= y ? x - y < bBytes : y - x < aBytes;
}

}  // namespace

bool RefuseOutputBlock(ExportFrame& frame, int line, const char* detail)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: %s\n", frame.File(), line, frame.Name(), detail);
    frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    return false;
}

uint64_t PageRowBytes(const NIInImage& in) { return SizeProduct(StrideOf(in), uint64_t(in.y) + in.Line); }

OutputStep::OutputStep(ExportFrame& frame, const OutputContract& contract, const void* pSrc, void** pDes,
                       const void* pSrc2)
    : frame_(frame), contract_(contract), pSrc_(pSrc), pSrc2_(pSrc2), pDes_(pDes), given_(pDes ? *pDes : nullptr),
      // The rows the caller handed in, taken before any engine rewrites the record: a
      // strip job's engine describes the whole page in it, which the strip does not hold.
      pageBytes_(frame.Record() ? PageRowBytes(frame.Record()->InImage) : 0), page2Bytes_(pageBytes_)
{
    frame.Attach(this);
}

OutputStep::OutputStep(ExportFrame& frame, const OutputContract& contract, const void* pSrc, void** pDes,
                       Page second)
    : OutputStep(frame, contract, pSrc, pDes, second.at)
{
    page2Bytes_ = second.bytes;
}

OutputStep::OutputStep(ExportFrame& frame, const OutputContract& contract, Page page, void** pDes)
    : OutputStep(frame, contract, page.at, pDes)
{
    pageBytes_ = page.at ? page.bytes : 0;
}

OutputStep::~OutputStep()
{
    if (!settled_) Settle(true);
    frame_.Attach(nullptr);
}

bool OutputStep::Refuse(int line, const char* why)
{
    char detail[128];
    std::snprintf(detail, sizeof detail, "*pDes=%p, %s", given_, why);
    return RefuseOutputBlock(frame_, line, detail);
}

bool OutputStep::Accept(uint64_t bytes, int line)
{
    // A 1-bit row the export would state back longer than its 16-bit field holds: refused
    // before anything is made or written.
    const uint64_t row = contract_.statedBWRow && frame_.Record()
                             ? contract_.statedBWRow(*frame_.Record(), given_ && given_ == pSrc_)
                             : 0;
    if (!frame_.CheckParameter(BWRowLengthFits(row), ERR_ILLEGALDATA, "1-bit row for OutImage.BW.BytesPerLine",
                               int64_t(row), line))
        return false;
    if (contract_.use == OutputUse::kNotUsed) return true;
    // No object is larger than PTRDIFF_MAX: a size past it wrapped or is more than any
    // record can describe (kSizeOutOfReach among them).
    if (bytes > uint64_t(PTRDIFF_MAX)) return Refuse(line, "a size no block can hold");
    if (!pDes_) return contract_.onNull == NullOutput::kNone || Refuse(line, "no pDes");
    if (!given_) {
        if (contract_.onNull == NullOutput::kRefused) return Refuse(line, "NULL");
    } else if (pSrc2_ && given_ == pSrc2_) {
        return Refuse(line, "the second page");
    } else if (given_ == pSrc_) {
        if (!contract_.takesPage) return Refuse(line, "the page");
        if (bytes > pageBytes_) return Refuse(line, "the page's rows are too few");
        // The engine reads the page while it writes: it gets a copy of the page's rows of
        // its own to write, moved over the page once it has succeeded. So no engine
        // writes a row it has still to read, whatever view of the region it takes.
        // An empty page has no rows to read or write: the engine gets it as it is.
        room_ = pageBytes_;
        inPlace_ = true;
        return accepted_ = WorkOnACopy();
    } else if (contract_.use == OutputUse::kWritten) {
        const void* start = nullptr;
        uint64_t size = 0;
        const bool library = FindLibraryBlockHolding(given_, &start, &size);
        if (!library && !contract_.stated) return Refuse(line, "not a block of the library");
        // A caller's block is judged by the size it is stated to hold, also by an export
        // that learns its output's size only later (and judges the block again then): an
        // output larger than that is refused, whatever the engine made. Where the call's
        // own arguments state the block, the output's size is that statement.
        const bool byCall = contract_.stated == StatedByCall && !statedByInput_;
        const uint64_t stated =
            statedByInput_ ? stated_ : byCall ? bytes : contract_.stated(*frame_.Record());
        const uint64_t room = library ? size - uint64_t(static_cast<const uint8_t*>(given_) -
                                                        static_cast<const uint8_t*>(start))
                                      : stated;
        if (room < bytes) return Refuse(line, library ? "too small" : "larger than the stated size");
        for (const Page page : {Page{pSrc_, pageBytes_}, Page{pSrc2_, page2Bytes_}})
            if (page.at && Overlap(given_, room, page.at, page.bytes)) return Refuse(line, "holds the page");
        room_ = byCall ? 0 : room;
        return accepted_ = WorkOnACopy(bytes);
    } else if (!FindLibraryBlock(given_, nullptr)) {
        return Refuse(line, "not a block of the library");
    }
    // Where the output may move, the engine gets a block of its own: the given one stays
    // as it is (and the page in it readable) until the output is swapped in.
    if (bytes && contract_.use != OutputUse::kWritten && (given_ || contract_.onNull == NullOutput::kNewBlock)) {
        work_ = AllocateMemory(nullptr, bytes, 0);
        if (!work_) {
            frame_.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
            return false;
        }
    }
    return accepted_ = true;
}

bool OutputStep::WorkOnACopy(uint64_t bytes)
{
    // The copy holds the block's Room() bytes and no more: an output past them never
    // reaches it, nor the block after success. An export that judges the block again once
    // the output's size is known keeps the copy it has.
    const bool copies = copied_ ? work_ != given_ : room_ != 0;
    if (copies && bytes > room_) return Refuse(__LINE__, "larger than the block");
    if (copied_) return true;
    // A block whose size the call's arguments state (no Room()) is written as it is.
    work_ = room_ ? AllocateMemory(nullptr, room_, 0) : given_;
    if (!work_) {
        frame_.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return false;
    }
    if (work_ != given_) std::memcpy(work_, given_, size_t(room_));
    copied_ = true;
    return true;
}

void OutputStep::CopyBack()
{
    if (work_ == given_) return;
    // An engine that grew its block holds the output in the grown one.
    uint64_t held = 0;
    if (work_ && FindLibraryBlock(work_, &held)) std::memcpy(given_, work_, size_t(std::min(held, room_)));
    FreeMemory(work_);
    work_ = given_;
}

void OutputStep::Settle(bool failed)
{
    if (settled_) return;
    settled_ = true;
    if (!accepted_ || !pDes_ || contract_.use == OutputUse::kNotUsed) return;
    if (failed || discard_) {
        if (work_ && work_ != given_) FreeMemory(work_);
        *pDes_ = given_;
        return;
    }
    if (copied_) {
        CopyBack();
        return;
    }
    if (work_ == given_) return;
    if (given_ && contract_.use != OutputUse::kWritten) FreeMemory(given_);
    *pDes_ = work_;
    // The caller's now, whatever the call answers (an export may hand out an output with
    // a warning): a failed call's release must not take it back.
    KeepAcrossCalls(work_);
}
