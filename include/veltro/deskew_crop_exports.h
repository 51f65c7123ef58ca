// The crop and deskew exports that the JPEG crop jobs call by name. In the image library
// they are the crop and deskew engines' exports; in the driver library, stand-ins that
// pass the page through
// (crop_passthrough_exports.inc, crop_cont_passthrough_exports.inc).
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL; DeskewCropCont:
//                                                   plSrcRequestLines NULL
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc NULL; pDes NULL where it is
//                                                   read; a block refused as below
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            ScanMode 0 or black and white (the
//                                                   crops); EdgeCleanup: a 1-bit page with
//                                                   a step other than the margin fill alone
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        a record that contradicts itself;
//                                                   DeskewCrop flatbed: a depth that is not
//                                                   the mode's; EdgeCleanup: the margin fill
//                                                   on a depth other than 1, 8 or 24 bits
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            an empty region; EdgeCleanup: no step
//                                                   asked (none of bits 0x01 to 0x04) unless
//                                                   *pDes is pSrc
//   SS_BITSUNSUPPORTED / ERR_NOTSUPPORT             EdgeCleanup: JPEG data in or out
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 a feeder ScanType other than 1, 2 or 3;
//                                                   DeskewCrop flatbed: a backing of 128 or
//                                                   more
//   SS_ILLEGALDATA / ERR_STREAMENDED                as DeskewCropCont and
//                                                   GetDeskewCropContImage say below
//   SS_SUCCESS / ERR_BLANKPAGE                      GetDeskewCropContImage: the front of a
//                                                   sheet the carrier engine merges (0 x 0);
//                                                   DeskewCropCont and its read: no image
//                                                   (yet) from the strips, as said below
//   SS_SUCCESS / ERR_SPECIALRESULT                  the crop engines' notice of a page
//                                                   handed out as it came
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 DeskewCrop flatbed: a page its engine
//                                                   does not handle
//   SS_LOWMEMORY / ERR_NULLDESCRIPTOR               EdgeCleanup: the margin fill alone with
//                                                   *pDes NULL
//   and their engines' answers (result_codes.h).
// What a crop keeps (these exports, SwitchBackground, Merge2Side and the JPEG crops,
// which run the same engines): the sheet as far as the image shows it. Its extent is
// where the backing meets the paper, traced along each side of the sheet; the sheet's
// content (text, rules, boxes, bands, at any distance from an edge) never decides it.
// Where the image shows no backing beyond a side (the sheet runs past the image's border
// there), the crop reaches the image's border on that side. Both engines place each edge
// on the source to a pixel (an edge halfway between two pixels goes into the sheet, on
// every side alike; an edge the source does not show apart from the backing stays on the
// 100-dpi sample's step); the carrier-sheet engine then trims 0.02 inch off the top and
// the bottom where the image shows them (none off a border the sheet runs past), none off
// the left and right sides, which keep to the sheet's edges where it finds no carrier
// sheet: a page and its mirror are cropped to mirrored pieces (a duplex rear cropped from
// its front too), a page and its transpose alike but for those trims. Requested shadow and extra-crop
// margins and the dark-border cut apply beyond that. A backing whose level the image does
// not tell from the paper's (within the paper's noise, or within what the lamp's fall-off
// along the line moves either by) shows the sheet only by the shadow it casts along an
// edge: a side that shows no shadow is taken as the image's border (its backing kept,
// nothing of the sheet cut). Content as dark or as light as the backing within two sample
// steps of an edge shows no edge there and may be taken for backing.
#pragma once

#include "veltro/doc_info.h"
#include "veltro/nidata.h"

#include "veltro/c_interface.h"
#include "veltro/result_codes.h"

// pExtra of DeskewCrop and pDocInfo of DeskewCropCont: an optional DocInfo.
#ifdef __cplusplus
extern "C" {
#endif
// Flatbed pages: *pDes must be NULL or a block the library handed out (an earlier
// output), which is released when the first document takes its place; anything else is
// refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER. Feeder pages: *pDes NULL
// (a new block of the library), or a block written as it is: a block of the library that
// holds the image, or a caller's block of Pixel x Line at the output's depth (tight rows:
// 8 bits for a gray page, else 32 for OutMode RGBPad or PadRGB, 24 for RGB, the page's
// own otherwise), which holds any crop of the page; the page, or a block that holds it,
// is refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER. The same holds for
// SwitchBackground. On failure *pDes is as given.
int64_t DeskewCrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// One strip of a side; pDes is neither read nor written: the strip's image comes with
// GetDeskewCropContImage. With ScanType 2 the side follows CurPages (odd the front, even
// the rear); a call of CurPages 1 starts a job (each strip of it), the first rear of a
// duplex job after that begins the rear afresh, and the first call after the last
// TerminateLib starts its side as in a library just opened. A call
// that fails (any negative result) leaves the job as it found it: given again, it
// answers what it would have.
// The library holds one analysed strip at a time: each is read before the next strip of
// either side is analysed, which drops a strip not read (its read answers SS_ILLEGALDATA
// / ERR_STREAMENDED). In duplex a sheet's front comes before its rear (CurPages 2k - 1,
// then 2k), and the rear's crop takes the size of the last front analysed before it
// (unless AutoCrop bit 0x40): a rear that finds another sheet's front there is refused
// SS_ILLEGALDATA / ERR_STREAMENDED, the job as it was; one that finds
// none there (no front since the last rear or the last TerminateLib) takes no front's
// size. A side ends when its read hands it out; a job needs no drop: it ends with the
// next job's first sheet or the last TerminateLib.
// A side's job is its own: a call of another export between its calls (DeskewCrop,
// SwitchBackground, Merge2Side, a JPEG crop, any other) neither changes, drops nor reads
// it, and the job's next call answers as it would have without it. DeskewCrop and
// SwitchBackground pages likewise start from and keep state of their own, whatever
// DeskewCropCont jobs are open.
// Strips are the caller's: outside page mode (DeskewCrop and SwitchBackground run in it,
// as the record's PageMode setting asks), where a crop or a deskew is asked, each strip
// joins the rows its side holds from the strips before, and the page comes out whole
// when it ends, the image the same page given whole hands out, wherever the strips were
// cut and whatever their heights: nothing is decided on a part of the page. A page is
// the strips a caller joins: every strip asks for 1 line below it, and its read, given
// the page's next rows (pSrcRequest, of which it takes lSrcRequestLines, 0 or more),
// holds the lines it takes, the caller's next strip following them; a read given no next
// rows (pSrcRequest NULL) ends the page, and nothing of it stays. What a strip answers:
//   - the page's first strip: the size (and DocInfo) the page has if it ends with the
//     strip;
//   - a later strip: SS_SUCCESS / ERR_BLANKPAGE and 0 x 0, its DocInfo as given.
// The call that hands out the page writes its DocInfo: the read that ends a page begun
// in an earlier strip analyses it whole and writes what the page given whole writes into
// the DocInfo given with the strip it reads (pDocInfo of that strip's DeskewCropCont,
// which must stay valid until then; none where it was NULL). So does the read that ends
// the front of a sheet the carrier engine merges.
// A read given next rows hands out nothing (SS_SUCCESS / ERR_BLANKPAGE, 0 x 0). A read
// given none, and the same read given again with none after it took the page's last
// lines, analyses the page on all the rows held and hands it out, the size written back
// (after a 0 x 0 answer into a new block of the library, or one of its blocks that holds
// the image); a page of backing alone answers as the page given whole does. A strip
// analysed and not read is dropped when the next comes. A strip of CurPages 0 or 1 that
// does not go on with a page (the side's last strip was not read, or its read was given
// no next rows) starts a job: the rows both sides held are dropped. A caller that leaves
// a page part-way ends it so: its last strip read again with no next rows (the image it
// hands out the caller's to free).
int64_t DeskewCropCont(const void* pSrc, void** pDes, NIDATA* pNi, void* pDocInfo, int64_t* pStatus,
                       int64_t* plSrcRequestLines);
// *pDes NULL: the side's image comes in a new block of the library, which the caller
// frees with FreeMemory. Otherwise the image is written into the block *pDes holds: a
// block the library handed out (such as the side's image of an earlier page) when it
// holds ImageHeight rows of ImageWidth pixels at the output's depth (as DeskewCropCont
// reported them), else SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER; a caller's block
// of that size. The page itself, the lines below it the call reads (pSrcRequest,
// lSrcRequestLines of the page's stride), or a block that holds either,
// SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER, left as it was. On failure *pDes is as
// given. A read that fails keeps the side: given again, it hands out the image. A read
// hands out the side the last successful DeskewCropCont analysed (named by ScanType,
// CurPages and the engine AutoCrop bit 0x10 picks), once, to a read that brings the page
// that call took: the same record (but for x, y, BytesPerLine, the table pointers,
// OutMode and the size written back) and the same bytes in every row of its region (a
// read of more or fewer lines is another page). A read of a side
// the library does not hold (another side, one read already, one no DeskewCropCont
// analysed with success, any after the last TerminateLib, or another job's page of the
// same name, whose analysis dropped it) answers SS_ILLEGALDATA / ERR_STREAMENDED, *pDes
// as given.
int64_t GetDeskewCropContImage(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrcRequest,
                               int64_t* pStatus, int64_t lSrcRequestLines);
// With the cut-out or the edge clean (bits 0x04, 0x02) the result is a new block of the
// library: into *pDes when it is NULL, in place of a block the library handed out there
// (released), or laid over pSrc when *pDes is pSrc and the result's tight rows fit the
// page's (its stride times y + Line bytes); anything else is refused with
// SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER. The margin fill alone (0x01) writes
// into *pDes: pSrc, or a caller's block of Line rows of the page's stride (BytesPerLine,
// or the tight row when 0); NULL SS_LOWMEMORY / ERR_NULLDESCRIPTOR; a block of the
// library smaller than that or one that holds the page SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER. On failure *pDes is as given.
int64_t EdgeCleanup(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
