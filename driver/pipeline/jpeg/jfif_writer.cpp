// The driver's entry to the JFIF chunk collector of the codec: its result codes, its
// restart strips of whole MCU rows, the JBIG header of one-bit pages and its own
// identification comment.
#include "driver/pipeline/jpeg/jfif_writer.h"

#include "driver/pipeline/jpeg/jfif_trace.h"

namespace {

// 66 bytes: the COM segment's length 0x44 counts them and its two length bytes.
constexpr char kWriterText[] = "Pelvox scanner driver, JFIF writer for device JPEG data, v1.0.0   ";
// The length is written again by hand in kDriverJfif; this stops the build when an edit of the
// text changes its size. The subtraction leaves out the terminating zero.
static_assert(sizeof(kWriterText) - 1 == 66, "the identification text is 66 bytes");

}  // namespace

// The values are positional, so they must stay in the member order of JfifDialect, and the 66 must
// stay equal to the text's length.
const JfifDialect kDriverJfif = {
    {0, 1, 2, 3}, kWriterText, 66, 256, false, 1020, true, true, true,
};

// The switch has no default; the return after it catches a status outside the listed ones and
// treats it as a wrong parameter, without a trace line.
int QVJFIFResultOf(JfifStatus s)
{
    switch (s) {
    case JfifStatus::kOk: return QVJFIF_OK;
    case JfifStatus::kWrongParameter: JFIF_TRACE("Error!! Wrong parameters."); return QVJFIF_WRONG_PARAMETER;
    case JfifStatus::kNotSupported: JFIF_TRACE("Error!! Function not support!"); return QVJFIF_NOT_SUPPORTED;
    case JfifStatus::kWrongSequence: JFIF_TRACE("Error!! Wrong calling sequence."); return QVJFIF_WRONG_SEQUENCE;
    case JfifStatus::kLowMemory: JFIF_TRACE("Error!! Low memory!"); return QVJFIF_LOW_MEMORY;
    case JfifStatus::kBadMcuCount: JFIF_TRACE("Error!! Invalid MCU count number."); return QVJFIF_BAD_MCU_COUNT;
    case JfifStatus::kOtherCoding: JFIF_TRACE("Error!! A piece's coding is not the page's."); return QVJFIF_OTHER_CODING;
    }
    return QVJFIF_WRONG_PARAMETER;
}

int QVJFIFWrite(_JFIF* pJFIF, unsigned char* pECSData, int nECSDataSize, int nDoWriteHeader)
{
    JFIF_TRACE("In");
    // A null data pointer is accepted when the size is 0, which is how the decode thread makes its
    // final call.
    if (!pJFIF || nDoWriteHeader < 0 || nECSDataSize < 0 || (nECSDataSize > 0 && !pECSData))
        return QVJFIFResultOf(JfifStatus::kWrongParameter);
    JFIF_TRACE("In: nECSDataSize=%d, nDoWriteHeader=%d", nECSDataSize, nDoWriteHeader);
    JFIF_TRACE("In: pJFIF->nJFIFSize=%d", pJFIF->nJFIFSize);
    JFIF_TRACE("In: pJFIF->in.nRSTCount=%d", pJFIF->in.nRSTCount);
    // Finishing needs data: a record whose size is still 0 and a call that brings none mean that
    // nothing was collected.
    if (nDoWriteHeader && pJFIF->nJFIFSize == 0 && nECSDataSize == 0) return QVJFIFResultOf(JfifStatus::kWrongSequence);
    // The frame header holds width and height in 16 bits each.
    if (pJFIF->nWidth > 65535 || pJFIF->nHeight > 65535 || pJFIF->nHeight < 0)
        return QVJFIFResultOf(JfifStatus::kWrongParameter);
    // The sum is made in 64 bits so that the largest int cannot overflow. An interval of 65535
    // passes, 65536 is refused: the restart interval field has 16 bits.
    if (static_cast<long long>(pJFIF->nDRI) + 1 > 65536) return QVJFIFResultOf(JfifStatus::kBadMcuCount);
    // An empty chunk reaches the collector while the record has no buffer; once there is one, it
    // is skipped and the call goes on to the finish.
    if (nECSDataSize > 0 || !pJFIF->in.pJFIFMem) {
        const int result = QVJFIFResultOf(JfifAddChunk(pJFIF, kDriverJfif, pECSData, nECSDataSize));
        // A failed append returns here, so the stream is not finished even when the caller asked
        // for it.
        if (result != QVJFIF_OK) return result;
    }
    if (nDoWriteHeader == 0) return QVJFIF_OK;
    const int result = QVJFIFResultOf(JfifFinish(pJFIF, kDriverJfif));
    JFIF_TRACE("Out: pJFIF->nJFIFSize=%d", pJFIF->nJFIFSize);
    JFIF_TRACE("Out: MSGOut: %d", result);
    return result;
}

void QVJFIFFree(_JFIF* pJFIF) { JfifRelease(pJFIF); }
