// The page analysis exports: blank page, colour, orientation and resolution of a page.
// Refused blocks get SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and are left as they
// are; after a failure *pDes is as given, and a block made for the call is released.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         AutoOrientation, AutoResolution: pNi
//                                                   NULL
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            BlankPageDetection, AutoColorDetection:
//                                                   pNi NULL; an empty region;
//                                                   BlankPageDetection: a record that
//                                                   contradicts itself
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  pSrc NULL; AutoResolution: pDes NULL; a
//                                                   block refused as below
//   SS_BITSUNSUPPORTED / ERR_BADVALUE               AutoColorDetection: ScanMode below 4
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        AutoColorDetection: not 24 bits; a
//                                                   record that contradicts itself
//   SS_SUCCESS / ERR_BLANKPAGE                      BlankPageDetection: the page is blank
//   SS_UNKNOWNFAIL / ERR_NONE                       BlankPageDetection: the detection failed
//   SS_SUCCESS / ERR_COLORFOUND, ERR_NOCOLORFOUND   AutoColorDetection: the answer
//   SS_ILLEGALDATA / the engine's status            AutoColorDetection: the detection failed
//   SS_SUCCESS / ERR_ORIENTATION0, ERR_ORIENTATION90, ERR_ORIENTATION180, ERR_ORIENTATION270
//                                                   AutoOrientation: the answer
//   SS_ILLEGALDATA / ERR_ORIENTATIONFAIL            AutoOrientation: no orientation found,
//                                                   or an angle that is no quarter turn
//   SS_BITSUNSUPPORTED / ERR_BITSUNSUPPORTED        AutoOrientation: a page the detection
//                                                   refuses
//   SS_ILLEGALDATA / ERR_ILLEGALDATA                AutoOrientation: a turn the buffer or
//                                                   BW.BytesPerLine cannot hold
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  AutoOrientation: no orientation engine
//                                                   installed; AutoResolution: XRes other
//                                                   than 300, or a page the choice does not
//                                                   cover
//   SS_SUCCESS or SS_NOTSUPPORT / the dpi kept      AutoResolution: the status is the
//                                                   resolution chosen (SS_NOTSUPPORT: colour
//                                                   asked of an 8-bit page, as said below),
//                                                   also with the resizer's own failures
#pragma once

#include "veltro/c_interface.h"

#include "veltro/nidata.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
// *pDes is neither read nor written. A page is blank when it holds no mark that counts,
// the same at every turn and mirror, depth (1, 8, 24 or 32 bits) and resolution:
// - Marks wholly within 4 mm of an edge of the image do not count (the backing's rim, a sheet
//   edge's shadow, a punched hole there); a mark counts by its part past those 4 mm.
// - Nor do marks smaller than 1.5 mm across (specks, dust); marks less than 1 mm apart
//   are one mark (a halftone's dots, a dotted rule, a clump of dust). Nor does a round hole
//   3.5 to 9 mm across, filled with the backing, within 40 mm of an edge (a punched hole).
// - OutImage.RefBlankSize 0 (the histogram method): a mark counts when it is darker than the
//   paper around it by more than 65 - BlankThreshold / 2 levels of luminance (the threshold
//   0 to 100, the sensitivity; 60 levels at 10). The scanner's backing beside the sheet does
//   not count: what the method paints out as backing, a dark region that meets an edge of
//   the image along 2.5 mm or more, and a dark ring around the page that fades outward over
//   a millimetre or more (the shadow a sheet casts on a light backing).
// - RefBlankSize not 0 (the code-size method): the page is blank when the Group 4 code of its
//   marks that count, one bit a pixel and dark below luminance 128, comes to fewer than
//   RefBlankSize bytes with the 187 of a TIFF file; a page with no such mark codes to one bit
//   a row, (Line + 24) / 8 + 187 bytes. Pages under 200 x 100 pixels are judged instead by
//   their share of dark pixels against 2 x BlankThreshold percent, margin and specks too.
int64_t BlankPageDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// pDes may be NULL, and so may *pDes: no rendering. Else *pDes is the caller's buffer of
// Line x BytesPerLine bytes at least (and of the rendering asked for), or pSrc where the
// page's rows hold that; a block of the library too small for it, or another block that
// holds or overlaps the page, is refused with SS_ILLEGALINPUTBUFFER /
// ERR_ILLEGALINPUTBUFFER and left as it is. With a Group 4 rendering asked (OutMode 1
// with BW.Compression 1 or 2) a *pDes that is not NULL must be a block the library handed
// out other than the page, and is not written: after success the output (the code, or a
// colour page's copy) is in a new block, released with FreeMemory, and the block given
// has been released; any other block is refused the same way.
int64_t AutoColorDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// Unless OutImage.Rotate is 6, *pDes is NULL (the turned page is a new block, released
// with FreeMemory), a block the library handed out (not written: the turned page comes in
// a new block, and the block given is released once the call has succeeded) or pSrc
// (turned in place: the turned rows start at pSrc whatever the region, and a turn the
// buffer's y + Line rows cannot hold is refused with SS_ILLEGALDATA / ERR_ILLEGALDATA);
// any other block, a pointer into a block of the library too, is refused with
// SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER and left as it is. With OutImage.Rotate
// 6 (the orientation alone) *pDes is neither read nor written. An angle from the
// detection that is none of the four quarter turns is refused with SS_ILLEGALDATA /
// ERR_ORIENTATIONFAIL, nothing written. The turned page is the page turned pixel for
// pixel (a quarter turn swaps width and height), in tight rows at every depth, wherever
// the region lies and whatever BytesPerLine: OutImage.ImageHeight rows of (ImageWidth x
// BitsPerPixel + 7) / 8 bytes, the spare bits of a 1-bit row's last byte 0, a 1-bit
// page's row length also in OutImage.BW.BytesPerLine (a 1-bit turn whose rows would be
// longer than that field holds is refused with SS_ILLEGALDATA / ERR_ILLEGALDATA).
int64_t AutoOrientation(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
// *pDes NULL: the page at the chosen resolution is a new block (released with
// FreeMemory). Otherwise the caller's block must hold Line rows of (Pixel x the depth of
// OutMode + 7) / 8 bytes, the largest page the choice can give. The page itself
// (*pDes == pSrc) is refused, since it is read while the output is written; so are a
// block of the library smaller than that and a block that holds or overlaps the page.
// Colour asked of an 8-bit page answers SS_NOTSUPPORT with the resolution it keeps in the status,
// and still hands out the page copied in *pDes: a new block for NULL, to be released with
// FreeMemory as after success.
int64_t AutoResolution(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
