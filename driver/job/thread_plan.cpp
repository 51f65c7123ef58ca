// Thread plans and their pipe layouts.
#include "driver/job/thread_plan.h"

#include <initializer_list>

#include "driver/api/job_context.h"
#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/support/debug_log.h"

namespace {

// Turns the job context's flags into a plan byte, looks that byte up in a fixed table and builds
// the pipes and buffers its entry asks for. CreatePlanPipes makes the pipes in table order and
// stores each twice: in the job's pipe list, which failing and cancelling walk later, and in the
// member for its role. Wiring comes after that, because it copies the member pointers: it lines up
// the stages the plan runs and gives each neighbouring pair the same pipes, as output of one and
// input of the next.
enum class PipeSize { kIO, kSmall, kReserve, kSmallToIOMax };

// Each role stands for one pipe member of the job context. A new role needs a case in MemberOf
// too, since CreatePlanPipes writes through the returned pointer without a null test.
enum class PipeRole {
    kFrontIO, kRearIO, kFrontRead, kRearRead, kFrontDeDuplex, kRearDeDuplex, kIR, kUV,
    kImageProcessInput, kFrontDecode, kRearDecode, kFrontEncode, kRearEncode,
};

struct PipeLayout {
    PipeRole role;
    PipeSize size;
};

// The table gives only a size class per pipe; the byte counts come from PipeSizes at creation. The
// three flags ask for work buffers, whose sizes follow from the job's transfer size.
struct PlanLayout {
    BYTE bPlan;
    std::initializer_list<PipeLayout> pipes;
    bool blDecodeBuffer, blEncodeBuffer, blIRUVBuffers;
};

using R = PipeRole;
using S = PipeSize;

// The pipes of every plan in creation order. Read pipes that a plan does not make are
// its I/O pipes (wired after creation).
const PlanLayout kLayouts[] = {
    {0, {{R::kFrontIO, S::kIO}}, false, false, false},
    {1, {{R::kFrontIO, S::kIO}, {R::kFrontRead, S::kSmall}}, false, false, false},
    {4, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kReserve}}, false, false, false},
    {5, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kReserve}},
     false, false, false},
    {6, {{R::kFrontIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kReserve}}, false, false, false},
    {7, {{R::kFrontIO, S::kIO}, {R::kFrontDeDuplex, S::kSmall}, {R::kRearDeDuplex, S::kSmall},
         {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kReserve}}, false, false, false},
    {12, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}}, false, false, false},
    {13, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}},
     false, false, false},
    {14, {{R::kFrontIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}}, false, false, false},
    {15, {{R::kFrontIO, S::kIO}, {R::kFrontDeDuplex, S::kSmall}, {R::kRearDeDuplex, S::kSmall},
          {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmallToIOMax}}, false, false, false},
    {16, {{R::kFrontIO, S::kIO}, {R::kIR, S::kIO}, {R::kUV, S::kIO}, {R::kFrontRead, S::kSmall}}, false, false, true},
    {17, {{R::kFrontIO, S::kIO}, {R::kIR, S::kIO}, {R::kUV, S::kIO}, {R::kImageProcessInput, S::kSmall},
          {R::kFrontRead, S::kSmall}}, false, false, true},
    {33, {{R::kFrontIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kFrontEncode, S::kSmall},
          {R::kFrontRead, S::kSmall}}, true, true, false},
    {37, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kRearDecode, S::kSmall},
          {R::kFrontEncode, S::kSmall}, {R::kRearEncode, S::kSmall}, {R::kFrontRead, S::kSmall},
          {R::kRearRead, S::kSmall}}, true, true, false},
    {64, {{R::kFrontIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kFrontRead, S::kSmall}}, true, true, false},
    {68, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kRearDecode, S::kSmall},
          {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}}, true, true, false},
    {128, {{R::kFrontIO, S::kIO}, {R::kFrontRead, S::kSmall}}, true, false, false},
    {192, {{R::kFrontIO, S::kIO}, {R::kFrontRead, S::kSmall}}, true, false, false},
    {132, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}},
     true, false, false},
    {196, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}},
     true, false, false},
    {161, {{R::kFrontIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kFrontRead, S::kSmall}}, true, false, false},
    {165, {{R::kFrontIO, S::kIO}, {R::kRearIO, S::kIO}, {R::kFrontDecode, S::kSmall}, {R::kRearDecode, S::kSmall},
           {R::kFrontRead, S::kSmall}, {R::kRearRead, S::kSmall}}, true, false, false},
};

// The whole byte must match, not single bits. Plan 2, de-multiplexing without the duplex bit, has
// no entry and gives null.
const PlanLayout* FindLayout(BYTE bPlan)
{
    for (const PlanLayout& l : kLayouts)
        if (l.bPlan == bPlan) return &l;
    return nullptr;
}

// Returns the address of the member rather than its value, so that the caller can store a new pipe
// there.
CExtPipe** MemberOf(CScannerManagerScannerItem* pItem, PipeRole role)
{
    switch (role) {
    case R::kFrontIO: return &pItem->pFrontIOPipe;
    case R::kRearIO: return &pItem->pRearIOPipe;
    case R::kFrontRead: return &pItem->pFrontReadPipe;
    case R::kRearRead: return &pItem->pRearReadPipe;
    case R::kFrontDeDuplex: return &pItem->pFrontDeDuplexPipe;
    case R::kRearDeDuplex: return &pItem->pRearDeDuplexPipe;
    case R::kIR: return &pItem->pIRPipe;
    case R::kUV: return &pItem->pUVPipe;
    case R::kImageProcessInput: return &pItem->pImageProcessInputPipe;
    case R::kFrontDecode: return &pItem->pFrontJpegDecodePipe;
    case R::kRearDecode: return &pItem->pRearJpegDecodePipe;
    case R::kFrontEncode: return &pItem->pFrontJpegEncodePipe;
    case R::kRearEncode: return &pItem->pRearJpegEncodePipe;
    }
    return nullptr;
}

const char* TraceName(PipeRole role)
{
    switch (role) {
    case R::kFrontIO: return "Front IO pipe";
    case R::kRearIO: return "Rear IO pipe";
    case R::kFrontRead: return "Front Read pipe";
    case R::kRearRead: return "Rear Read pipe";
    case R::kFrontDeDuplex: return "Front DeDuplex output pipe";
    case R::kRearDeDuplex: return "Rear DeDuplex output pipe";
    case R::kIR: return "DeIRUV output pipe IR";
    case R::kUV: return "DeIRUV output pipe UV";
    case R::kImageProcessInput: return "Image process input pipe";
    case R::kFrontDecode: return "Front Jpeg decode output pipe";
    case R::kRearDecode: return "Rear Jpeg decode output pipe";
    case R::kFrontEncode: return "Front Jpeg encode input pipe";
    case R::kRearEncode: return "Rear Jpeg encode input pipe";
    }
    return "";
}

void AddPipe(CScannerManagerScannerItem* pItem, CExtPipe* pPipe)
{
    // A cancel from another thread walks the list (CancelJobPipes).
    QvLock lock(&pItem->csCancel);
    // The entry is a reference, so the assignment fills the array slot itself. The lock covers
    // both the search for a free slot and the store.
    for (CExtPipe*& pEntry : pItem->pPipes) {
        if (!pEntry) {
            pEntry = pPipe;
            return;
        }
    }
}

// The threads of a job in the order the data pass them.
enum class Stage { kIO, kDeDuplex, kDeIRUV, kJpegDecode, kImageProcess, kJpegEncode, kDelivery };

// The pipes from one stage to the next.
ThreadPipes LinkPipes(JobPlan* pPlan, Stage from, Stage to)
{
    // Starts with all pipes null, so a link without a rear side hands on a null rear pipe.
    ThreadPipes link{};
    // Tested first because the I/O thread writes to the I/O pipes whatever follows it. In plan 0
    // the delivery follows directly, and neither end has a pipe record to fill.
    if (from == Stage::kIO) {
        link.pFrontOutput = pPlan->pFrontIOPipe;
        link.pRearOutput = pPlan->pRearIOPipe;
    } else if (to == Stage::kDelivery) {
        // Comes before the tests on the sending stage: whichever thread is last writes to the read
        // pipes. In plan 6 that is the de-multiplexer, in plan 7 image processing, and there the
        // de-multiplexer uses its own pipes.
        link.pFrontOutput = pPlan->pFrontReadPipe;
        link.pRearOutput = pPlan->pRearReadPipe;
    } else if (from == Stage::kDeDuplex) {
        link.pFrontOutput = pPlan->pFrontDeDuplexPipe;
        link.pRearOutput = pPlan->pRearDeDuplexPipe;
    } else if (from == Stage::kDeIRUV) {
        // Only the front side goes on to the next stage; the IR and UV pipes are no part of the
        // link.
        link.pFrontOutput = pPlan->pImageProcessInputPipe;
    } else if (from == Stage::kJpegDecode) {
        link.pFrontOutput = pPlan->pFrontJpegDecodePipe;
        link.pRearOutput = pPlan->pRearJpegDecodePipe;
    } else if (from == Stage::kImageProcess) {
        link.pFrontOutput = pPlan->pFrontJpegEncodePipe;
        link.pRearOutput = pPlan->pRearJpegEncodePipe;
    }
    return link;
}

// The I/O thread and the delivery have no record in the plan and give null, which WireThreadPipes
// tests for at both ends of a link.
ThreadPipes* PipesOf(JobPlan* pPlan, Stage stage)
{
    switch (stage) {
    case Stage::kDeDuplex: return &pPlan->deDuplexPipes;
    case Stage::kDeIRUV: return &pPlan->deIRUVPipes;
    case Stage::kJpegDecode: return &pPlan->jpegDecodePipes;
    case Stage::kImageProcess: return &pPlan->imageProcessPipes;
    case Stage::kJpegEncode: return &pPlan->jpegEncodePipes;
    default: return nullptr;
    }
}

}  // namespace

void WireThreadPipes(JobPlan* pPlan, BYTE bPlan)
{
    const bool blDecodeEncode = (bPlan & (kPlanJpegDecode | kPlanJpegEncode)) != 0;
    const bool blDirect = (bPlan & kPlanDirectJpeg) != 0;
    // Seven is the number of stages, and each is added at most once, so the array cannot overflow.
    // The order of the additions below is the order of the data.
    Stage line[7];
    size_t n = 0;
    line[n++] = Stage::kIO;
    if (bPlan & kPlanDeMux) line[n++] = Stage::kDeDuplex;
    if (bPlan & kPlanIRUV) line[n++] = Stage::kDeIRUV;
    if (blDecodeEncode || blDirect) line[n++] = Stage::kJpegDecode;
    if (bPlan & kPlanImageProcess) line[n++] = Stage::kImageProcess;
    // Plan 33 (32 + 1) runs decode, image processing and encode; plan 161 (128 + 32 + 1) drops the
    // encode, so image processing writes to the read pipe.
    if (blDecodeEncode && !blDirect) line[n++] = Stage::kJpegEncode;
    line[n++] = Stage::kDelivery;

    // Clearing first removes pipes of an earlier wiring from threads that this plan leaves out.
    ClearThreadPipes(pPlan);
    for (size_t i = 0; i + 1 < n; ++i) {
        const ThreadPipes link = LinkPipes(pPlan, line[i], line[i + 1]);
        // Both ends take their pointers from the same link, which is what joins the writer to its
        // reader.
        if (ThreadPipes* pFrom = PipesOf(pPlan, line[i])) {
            pFrom->pFrontOutput = link.pFrontOutput;
            pFrom->pRearOutput = link.pRearOutput;
        }
        if (ThreadPipes* pTo = PipesOf(pPlan, line[i + 1])) {
            pTo->pFrontInput = link.pFrontOutput;
            pTo->pRearInput = link.pRearOutput;
        }
    }
}

// Lists just the stages that have a record: PipesOf gives null for the other two, and the result
// is dereferenced here.
void ClearThreadPipes(JobPlan* pPlan)
{
    for (Stage stage : {Stage::kDeDuplex, Stage::kDeIRUV, Stage::kJpegDecode, Stage::kImageProcess, Stage::kJpegEncode})
        *PipesOf(pPlan, stage) = ThreadPipes{};
}

// Only the front chain sets the image-process bit. A front chain with blDuplex and blJpegDecode
// gives 1 + 4 + 32 = 37. Flags can also combine to a value without a layout, which
// IsKnownThreadPlan tells.
BYTE ComputeThreadPlan(const CScannerManagerScannerItem* pItem)
{
    BYTE bPlan = 0;
    if (pItem->pImageProcessFront) bPlan |= kPlanImageProcess;
    if (pItem->blDeMuxDuplex) bPlan |= kPlanDeMux;
    if (pItem->blDuplex) bPlan |= kPlanDuplex;
    if (pItem->blDuplexInterleave) bPlan |= kPlanInterleave;
    if (pItem->blIRUV) bPlan |= kPlanIRUV;
    if (pItem->blJpegDecode) bPlan |= kPlanJpegDecode;
    if (pItem->blJpegEncode) bPlan |= kPlanJpegEncode;
    if (pItem->blDirectJpeg) bPlan |= kPlanDirectJpeg;
    return bPlan;
}

// Asks the same table as CreatePlanPipes, so a plan accepted here is not turned down there.
bool IsKnownThreadPlan(BYTE bPlan)
{
    return FindLayout(bPlan) != nullptr;
}

// Empty slots are skipped, so this also works for a job whose pipes are partly made or not made at
// all.
void FailJobPipes(CScannerManagerScannerItem* pItem, int32_t lStatus)
{
    for (CExtPipe* pPipe : pItem->pPipes)
        if (pPipe) pPipe->Fail(lStatus);
}

void CancelJobPipes(CScannerManagerScannerItem* pItem, int32_t lStatus)
{
    for (CExtPipe* pPipe : pItem->pPipes)
        if (pPipe) pPipe->Cancel(lStatus);
}

bool CreatePlanPipes(CScannerManagerScannerItem* pItem, BYTE bPlan, const PipeSizes& sizes)
{
    const PlanLayout* pLayout = FindLayout(bPlan);
    if (!pLayout) return false;
    const DWORD T = pItem->dwTransferSize;
    for (const PipeLayout& entry : pLayout->pipes) {
        // The I/O range is the default, so kIO needs no branch of its own.
        long long llMin = sizes.llIOMin, llMax = sizes.llIOMax;
        if (entry.size == S::kSmall) {
            llMin = sizes.llSmallMin;
            llMax = sizes.llSmallMax;
        } else if (entry.size == S::kReserve) {
            // Equal bounds: a reserve pipe has one size instead of a range.
            llMin = llMax = sizes.llReserve;
        } else if (entry.size == S::kSmallToIOMax) {
            llMin = sizes.llSmallMin;
            llMax = sizes.llIOMax;
        }
        DbgPrintf(1, "  Allocate %s (size: %lld-%lld) ", TraceName(entry.role), llMin, llMax);
        CExtPipe* pPipe = new CExtPipe(pItem, llMin, llMax);
        // Listed before the next allocation can throw, so the job end still finds this pipe.
        AddPipe(pItem, pPipe);
        *MemberOf(pItem, entry.role) = pPipe;
    }
    // Applies to plans 0, 4 and 12. Two members then point to one pipe, but the list holds it
    // once, so code that deletes pipes must go by the list and not by the members.
    if (!pItem->pFrontReadPipe) pItem->pFrontReadPipe = pItem->pFrontIOPipe;
    // Without the duplex bit the rear read pipe stays null.
    if (!pItem->pRearReadPipe && (bPlan & kPlanDuplex)) pItem->pRearReadPipe = pItem->pRearIOPipe;
    // Must follow the two fallbacks above, as the links copy the read pipe pointers as they are
    // now.
    WireThreadPipes(pItem, bPlan);
    if (pLayout->blDecodeBuffer) pItem->pJpegDecodeBuffer = new BYTE[T];
    // Widened before the multiplication, so that the product is not cut to the width of a DWORD.
    if (pLayout->blEncodeBuffer) pItem->pJpegEncodeBuffer = new BYTE[2 * static_cast<size_t>(T)];
    if (pLayout->blIRUVBuffers) {
        // One block cut into three parts of T bytes: with T = 65536 they start at 0, 65536 and
        // 131072. Only pIRUVAllocBuffer may be deleted; the other three pointers lie inside its
        // block.
        pItem->pIRUVAllocBuffer = new BYTE[3 * static_cast<size_t>(T)];
        pItem->pIRUVBuffer0 = pItem->pIRUVAllocBuffer;
        pItem->pIRUVBuffer1 = pItem->pIRUVAllocBuffer + T;
        pItem->pIRUVBuffer2 = pItem->pIRUVAllocBuffer + 2 * static_cast<size_t>(T);
    }
    return true;
}
