// The JPEG crop exports: a page handed over as JFIF or raster strips, collected in a
// crop job (the job id travels in OutImage.InternalUse), cropped and deskewed, and
// handed back as JFIF or raster, whole or strip by strip (status ERR_MORESTRIPS while strips
// remain). Calls with pSrc only add a strip; a call with pDes closes the input and
// returns output; a call with neither releases the page's job; a NULL pNi releases
// every crop job. Buffers handed out are released with FreeMemory.
// The page's job lives from its first call (InternalUse 0) to the call that hands out its
// last part, whichever crop export (JpegCrop or JpegCropCont) each call goes through. A
// failed call, one that ran out of memory on the way included, leaves it as it was, with
// the strip it brought (pSrc with pDes) taken out again, the lines of the
// feed's next strip that the sides' next pages skip (JpegCropCont's request lines) and
// the crop and deskew engine's state for them, so the same call can be given again; only
// a page being turned into JPEG batches (raw strips in compact mode or past 32 inches)
// cannot be kept and is ended. A strip that does not continue the page (another width, or
// other bits or channels than the page's first strip) is refused with SS_ILLEGALDATA /
// ERR_STREAMENDED, the job as it was. A JFIF strip cut short (no end of image), or whose
// frame header claims more than its scan's data can code (at least two bits a block; bytes
// after the end of image do not count), is refused at its own call with SS_ILLEGALDATA /
// ERR_ILLEGALDATA, the job as it was (a whole page in one call likewise); a page whose
// strips turn out damaged when they are decoded is refused with SS_ILLEGALDATA /
// ERR_ILLEGALDATA by the call that meets them, as any failed call is. A job id comes back
// only after 255 later jobs began: a call naming a job the library no longer holds
// answers SS_ILLEGALDATA / ERR_STREAMENDED, the record and *pDes as given. A job is gone
// when it was ended, released, emptied by the last TerminateLib, or reclaimed: pages left
// part way hold eight slots, and a ninth page left between calls reclaims the least
// recently used; a page left while 255 later jobs began is reclaimed for its id. What the
// one-byte id leaves open: a record kept past that, naming a page of the same shape,
// joins that page. A caller that leaves a page releases its job with a call with neither
// pSrc nor pDes. On a call with pDes, the output is made first and *pDes is then:
//  - NULL: the output is a new block of the library;
//  - a block the library handed out (an earlier output): the output is copied into it
//    when it holds it; a smaller one is refused (SS_ILLEGALINPUTBUFFER /
//    ERR_ILLEGALINPUTBUFFER) and left unwritten;
//  - pSrc: the output is copied over the strip this call brings when its own rows (y +
//    Line rows of BytesPerLine as this call gives them, not the whole page's; a JFIF
//    strip's ulSrcJFIFSize bytes) hold it; else the call is refused
//    (SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER) and the strip is left as it was;
//  - a caller's block: the output is copied into it. It must hold Pixel x Line pixels of
//    the page at the output's depth in packed rows (8 bits for an 8-bit page, 32 for
//    OutMode 8 or 16, 24 for OutMode 4, else the page's own): any raster crop of the page
//    fits; an output larger than that (a JFIF stream of a small page) is refused
//    (SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER) and the block left unwritten.
// A block that holds the page (or lies inside it), or the lines below the page that
// JpegCropCont reads (pSrcRequest), is refused (SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER). A raster output has packed rows (ImageWidth pixels each); a
// JFIF output holds *pulDesJFIFSize bytes. A failed call leaves *pDes as the caller gave
// it.
// pSrcRequest (JpegCropCont, JpegCropContEx): the feed's next strip, of the kind the
// call's record gives: a JFIF stream of ulSrcRequestJFIFSize bytes when ScanMode has the
// JPEG bit (0x80), else lSrcRequestLines raster lines of BytesPerLine bytes, whatever the
// page's strips were (a page of several strips is cropped as one raster, and its JFIF
// request is still decoded as JFIF). No byte past those is read. A JFIF request of 0
// bytes is refused with SS_NOTSUPPORT / ERR_ILLEGALDATA. A request whose lines have
// another width or depth than the page's offers no lines: the page is cropped as without
// one.
// A feeder page of JpegCropCont and JpegCropContEx is a strip of its side's feed, as
// DeskewCropCont takes one (deskew_crop_exports.h): the feed's sheet comes out whole
// when the feed ends, with its last page (one given no request), the image its pages
// given as one would hand out, and that call's DocInfo (pExtra of JpegCropContEx) gets
// what the pages given as one would write. A page a request follows hands out nothing:
// SS_SUCCESS / ERR_BLANKPAGE, ImageWidth and ImageHeight 0, *pDes as given, its DocInfo
// as given but on the feed's first page, which writes what DeskewCropCont's first strip
// does. The request
// lines the engine takes from the next strip its page skips; a page taken whole so is
// skipped whole (the same notice). A page of CurPages below 2 begins a feed's job: what
// the crop held of the last job's page is dropped.
// The crop and deskew engine a page runs on is the JPEG crop's own: a DeskewCropCont job,
// a DeskewCrop page or a Merge2Side sheet before or between a page's calls does not
// change the page's bytes, and a JPEG crop page does not change their jobs. JpegCrop and
// JpegCropEx pages share one such state (a feeder job's earlier pages), JpegCropCont and
// JpegCropContEx another, with the lines a side's next page skips.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_SUCCESS / ERR_MORESTRIPS                     more strips of the output follow
//   SS_SUCCESS / ERR_BLANKPAGE                      JpegCropCont: no image from this
//                                                   page of the feed (above)
//   SS_SUCCESS / ERR_CROPBYCONTENTRANGE             the page was cut to its content's
//                                                   range for want of memory
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         a record, size or buffer pointer the
//                                                   call needs is NULL
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  a block refused as above
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region, a value the crop
//                                                   refuses (a JPEG quality step it has not)
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 a mode, depth or ScanType the crop does
//                                                   not take; a JFIF request of 0 bytes
//   SS_NOTSUPPORT / ERR_BITSUNSUPPORTED             a raster depth other than 8, 24 or 32
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 a channel order the crop has not
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  an output it does not make
//   SS_ILLEGALDATA / ERR_STREAMENDED                as said above
//   SS_ILLEGALDATA / ERR_ILLEGALDATA                a JFIF strip cut short or damaged
//   SS_ILLEGALDATA / ERR_UNKNOWNFAIL                a strip out of the page's order
//   and those of the crop and deskew engines (deskew_crop_exports.h) and of the codec
//   (jpeg_exports.h) they run.
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
int64_t JpegCropEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                   int64_t* pStatus, uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight);
int64_t JpegCropContEx(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, uint64_t* pulDesJFIFSize,
                       int64_t* pStatus, uint64_t ulSrcJFIFSize, const void* pSrcRequest,
                       uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines, int64_t* plDesStripHeight);
// JpegCropEx and JpegCropContEx without a DocInfo.
int64_t JpegCrop(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                 uint64_t ulSrcJFIFSize, int64_t* plDesStripHeight);
int64_t JpegCropCont(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                     uint64_t ulSrcJFIFSize, const void* pSrcRequest, uint64_t ulSrcRequestJFIFSize,
                     int64_t lSrcRequestLines, int64_t* plDesStripHeight);
#ifdef __cplusplus
}
#endif
