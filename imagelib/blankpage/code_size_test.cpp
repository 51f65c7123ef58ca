// statistics2: the Group 4 code of the page counted from the T.4 code lengths, row by
// row on changing elements, without producing code.
#include <new>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/changing_elements.h"
#include "imagelib/blankpage/g4_bit_sinks.h"
#include "imagelib/blankpage/g4_row_coder.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr const char* kIndent = "      ";
constexpr uint32_t kFileOverhead = 187;  // what a TIFF file adds to the code

void LogDecision(uint32_t size, uint32_t reference, bool blank)
{
    MDBG(1, "", "", "pNi->OutImage.RefBlankSize =%d \n", int(reference));
    MDBG(1, "", "", "====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n", int(size - kFileOverhead),
         int(size));
    MDBG(1, "BlankPage_G4Size.log", "",
         blank ? "G4Size =\t%d\tpNi->OutImage.RefBlankSize =\t%d\t(It is Blank)\t\n"
               : "G4Size =\t%d\tpNi->OutImage.RefBlankSize =\t%d\t(It is NOT Blank)\t\n",
         int(size), int(reference));
}

}  // namespace

// A zero bytesPerLine means the rows are packed tightly, so a width of 100 gives 13 bytes.
uint32_t OneBitStride(uint32_t bytesPerLine, uint32_t width)
{
    return bytesPerLine ? bytesPerLine : (width + 7) / 8;
}

// Caps the width at the pixels one stride holds, as PackedRowChanges reads (width + 7) / 8 bytes
// and would run into the next row: stride 10 and width 100 give 80. The product is compared in 64
// bits so that it cannot wrap.
uint32_t OneBitWidth(uint32_t stride, uint32_t width)
{
    return uint64_t(stride) * 8 < width ? stride * 8 : width;
}

// Returns 1 for blank, 0 for not blank, or SS_LOWMEMORY, so a caller must not take every nonzero
// result as blank. Mode 1 reads packed rows; any other mode reads one byte a pixel, with rows
// exactly `width` bytes apart.
int32_t statistics2(const uint8_t* output, const int32_t* w, const int32_t* h, int32_t resolution, uint16_t mode,
                    const NIDATA* pNi)
{
    MDBG(3, "", kIndent, "->[%s:%d] %s in\n", VELTRO_HERE);
    const uint32_t reference = pNi->OutImage.RefBlankSize;
    const int32_t width = *w, height = *h;
    MDBG(6, "", kIndent, "[%s:%d] w=%d h=%d resolution=%d mode=%d\n", VeltroSourceName(__FILE__), __LINE__, width,
         height, resolution, mode);
    // 187 plus the 3 bytes of the end code; with no rows to count, the page is blank from a
    // reference of 191 up.
    uint32_t size = 190;  // an empty page, or a reference no page can undercut
    if (reference <= 186) {
        MDBG(1, "", "", "pNi->OutImage.RefBlankSize =%d \n", int(reference));
        MDBG(1, "", "", "Stop to Count Size!====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n", 0, 187);
    } else if (height > 0 && width > 0) {
        G4BitCounter counter;
        const uint32_t stride = OneBitStride(pNi->InImage.BytesPerLine, uint32_t(width));
        const uint32_t coded = mode == 1 ? OneBitWidth(stride, uint32_t(width)) : uint32_t(width);
        auto rowChanges = [&](uint32_t y, int32_t* list) {
            if (mode == 1)
                PackedRowChanges(output + size_t(y) * stride, coded, list);
            else
                ByteRowChanges(output + size_t(y) * coded, coded, list);
        };
        // The bit count only grows, so once it passes the reference the verdict is settled as not
        // blank. With a reference of 1000, 813 bytes of code go on and 814 stop.
        auto keepGoing = [&] {
            const uint64_t k = counter.Bits() / 8;
            if (k + kFileOverhead <= reference) return true;
            MDBG(1, "", "", "pNi->OutImage.RefBlankSize =%d \n", int(reference));
            MDBG(1, "", "", "Stop to Count Size!====================> g4Code/8 =%d , g4Code/8 + 187 = %d\n", int(k),
                 int(k + kFileOverhead));
            return false;
        };
        try {
            CodeG4Page(coded, uint32_t(height), rowChanges, counter, keepGoing);
        } catch (const std::bad_alloc&) {
            NoteFailedAllocation();  // the call answers out of memory if it gives up
            MDBG(1, "", kIndent, "<-[%s:%d] %s out(OutofMemory)\n", VELTRO_HERE);
            return SS_LOWMEMORY;
        }
        // After an early stop this is a partial size, yet still above the reference.
        const uint64_t estimate = (counter.Bits() + kT4EofbBits) / 8 + kFileOverhead;
        // Saturates, since a wrapped size could fall below the reference and pass for blank.
        size = estimate > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(estimate);
    }
    // A size equal to the reference is not blank.
    const bool blank = size < reference;
    LogDecision(size, reference, blank);
    MDBG(1, "", "", blank ? "<-[%s:%d] %s G4 out (It is Blank)\n" : "<-[%s:%d] %s G4 out (It is not Blank)\n",
         VELTRO_HERE);
    return blank ? 1 : 0;
}
