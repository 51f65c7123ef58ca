// Ending a page side without a document image.
#include "imagelib/cropdeskew/page_without_document.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/sequence_copy.h"
#include "imagelib/cropdeskew/top_extension.h"

// Failed checks, unsupported conversions and copy failures all end up in rc, so the log line and
// the return at the end are reached on every path.
int32_t cdcResetCDCPage(const uint8_t* pSrc, uint8_t* pDst, int32_t depth, int32_t channels, int32_t srcChannelSeq,
                        int32_t dstChannelSeq, int32_t width, int32_t height, int32_t srcBytesPerLine,
                        int32_t dstBytesPerLine)
{
    CDC_LOG(0x80000003, "[%s:%d] %s In\n");
    // A missing or empty source is no error: lines becomes 0, the copy is skipped and the records
    // are still deleted, provided the output and format checks pass.
    const bool sourcePresent = pSrc && width > 0 && height > 0 && srcBytesPerLine > 0;
    const int32_t lines = sourcePresent ? height : 0;
    int32_t rc = kCdcOk;
    if (dstBytesPerLine < 1 || !pDst) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        rc = kCdcWrongParameters;
    } else if (depth != 8) {
        rc = kCdcNotSupported;
    } else if (channels != 1 && channels != 3 && channels != 4) {
        rc = kCdcWrongParameters;
    }
    CDCRecordSet& set = cdcSelectedRecordSet();
    if (rc == kCdcOk) {
        cdcSetTopImageNext(&set.in, nullptr, 0, srcBytesPerLine);
        int32_t dstChannels = channels;
        if (channels != 1 && srcChannelSeq != dstChannelSeq) {
            // A colour source going to a one-channel sequence is turned into 0 here, which the
            // next test reports as not supported.
            dstChannels = cdcSequenceChannels(dstChannelSeq);
            if (dstChannels == 1) dstChannels = 0;
        }
        if (dstChannels == 0) {
            rc = kCdcNotSupported;
        } else if (lines > 0) {
            // With the format unchanged the count covers the whole source row, padding included:
            // 304 bytes at 3 channels give 101 pixels for an image 100 wide. A conversion counts
            // just the image width.
            const CdcRaster from{pSrc, channels, srcChannelSeq, srcBytesPerLine};
            // A row copy stops at the shorter of the two rows.
            const int64_t rowPixels = channels == dstChannels && (channels == 1 || srcChannelSeq == dstChannelSeq)
                                          ? srcBytesPerLine / channels
                                          : width;
            rc = cdcCopyBetweenSequences(from, pDst, dstChannels, dstChannelSeq, dstBytesPerLine, 0, 0, rowPixels,
                                         lines);
        }
    }
    // The records go after the copy has succeeded; on a failure they stay as they were.
    if (rc == kCdcOk) {
        cdcDeleteInputInfo(set.in);
        cdcDeleteCDCInfo(set.info);
        cdcDeleteDocInfo(set.doc);
        cdcDeleteOutputInfo(set.out);
    }
    CDC_LOG(0x80000003, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
