// The carry-over copies of a side's rows.
#include "imagelib/cropdeskew/top_extension.h"

#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"

namespace {

// Refills one side's slot through references into CDCIn. The old copy is freed before the new one
// is made, so `rows` must not point into it.
void KeepRows(const CDCIn& in, uint8_t*& kept, int32_t& keptLines, int32_t& keptStep, const char* name,
              const uint8_t* rows, int32_t count, int32_t bytesPerLine)
{
    cdcFree(kept, name);
    keptLines = 0;
    keptStep = bytesPerLine;
    // Checked after the release, so a rejected call still drops the side's earlier rows; only the
    // step stays set.
    if (!rows || in.IsPageMode || count <= 0 || bytesPerLine <= 0) return;
    // Widened before multiplying, so a large strip cannot overflow 32 bits.
    const uint64_t size = uint64_t(count) * uint64_t(bytesPerLine);
    kept = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!kept) return;
    std::memcpy(kept, rows, size);
    // Set only once the copy exists: a nonzero count means count * step readable bytes.
    keptLines = count;
}

}  // namespace

void cdcSetTopExImageNext(CDCIn* in, const uint8_t* image, int32_t width, int32_t height, int32_t step)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (in) {
        const CdcSide side = in->side();
        // Width 1000 and height 300 keep 250 rows, starting at row 50; height 100 keeps all 100.
        const int32_t rows = height < int32_t(width * 0.25) ? height : int32_t(width * 0.25);
        const uint8_t* tail = image && rows > 0 ? image + int64_t(height - rows) * step : nullptr;
        KeepRows(*in, cdcHalf(side, in->pTopExImageANext, in->pTopExImageBNext),
                 cdcHalf(side, in->nTopExImageANextLines, in->nTopExImageBNextLines),
                 cdcHalf(side, in->nTopExImageANextStep, in->nTopExImageBNextStep), side == CdcSide::Rear ? "pIn->pTopExImageBNext" : "pIn->pTopExImageANext", tail, rows, step);
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}

void cdcSetTopImageNext(CDCIn* in, const uint8_t* lines, int32_t count, int32_t bytesPerLine)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (in) {
        const CdcSide side = in->side();
        // The count is not capped here, so `lines` must hold count * bytesPerLine bytes.
        KeepRows(*in, cdcHalf(side, in->pTopImageANext, in->pTopImageBNext),
                 cdcHalf(side, in->nTopImageANextLines, in->nTopImageBNextLines),
                 cdcHalf(side, in->nTopImageANextStep, in->nTopImageBNextStep), side == CdcSide::Rear ? "pIn->pTopImageBNext" : "pIn->pTopImageANext", lines, count, bytesPerLine);
    }
    CDC_LOG(kCdcLogInner, "[%s:%d] %s Out\n");
}
