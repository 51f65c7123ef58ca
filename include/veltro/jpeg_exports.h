// The library's JPEG decode and encode exports. Each returns a message code and writes
// a status code through pStatus (when given). Buffers the library allocates are
// released with FreeMemory.
// Their codes (message / status), beside those of every export (result_codes.h):
//   SS_BITSUNSUPPORTED / ERR_NULLDESCRIPTOR         pNi NULL; JpegDecoder: pSrc without
//                                                   pulJpegSize; the encoders: pulJFIFSize
//                                                   NULL; the codec: a buffer it needs
//   SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER  JpegDecoder: a stream of 0 bytes; the
//                                                   encoders: pSrc or pDes NULL; a block
//                                                   refused as below
//   SS_BITSUNSUPPORTED / ERR_ILLEGALDATA            JpegDecoder: JPEGDecodeLines off 16
//                                                   short of the page's end, or 0 past
//                                                   the first strip; an empty region; the codec: a
//                                                   value it refuses; JpegEncoder: a stream
//                                                   longer than the caller's block
//   SS_BITSUNSUPPORTED / ERR_BADSCANMODE            the encoders: ScanMode 0 or black and
//                                                   white, or Gray.Compression /
//                                                   Color.Compression other than 2
//   SS_NOTSUPPORT / ERR_NOTSUPPORT                  the encoders: a depth other than 8, 24
//                                                   or 32 bits
//   SS_NOTSUPPORT / ERR_BADSCANMODE                 the encoders: a record that contradicts
//                                                   itself; the codec: a channel order it
//                                                   has not
//   SS_NOTSUPPORT / ERR_ILLEGALDATA                 the codec: a stream it does not decode
//   SS_ILLEGALDATA / ERR_ILLEGALDATA                JpegDecoder: a damaged stream header,
//                                                   or a page larger than its scan data can
//                                                   hold (see below)
//   SS_SUCCESS / ERR_ILLEGALDATA                    JpegDecoder: damaged data, the lines
//                                                   decoded as far as they went
//   SS_ILLEGALDATA / ERR_UNKNOWNFAIL                the codec: calls out of order
//   SS_PROCESSFAIL / ERR_UNKNOWNFAIL                the codec: a step failed
//   SS_ILLEGALDATA / ERR_STREAMENDED                JpegDecoder: as said below
//   SS_UNKNOWNFAIL / ERR_UNKNOWNFAIL                JpegEncoder: pSrc and pDes NULL (the
//                                                   reset) with *pulJFIFSize 0
#pragma once

#include "veltro/exif_info.h"
#include "veltro/nidata.h"

#include "veltro/c_interface.h"
#include "veltro/result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Decodes the JFIF stream pSrc (*pulJpegSize bytes) whole, or the strip
// OutImage.Jpeg.JPEGDecodePosY / JPEGDecodeLines of it (the page's job id travels in
// OutImage.InternalUse), into *pDes (allocated when NULL). pDes NULL: header facts only.
// pSrc and pDes both NULL: releases the page's job. Fills InImage from the stream. A
// caller's block must hold the strip asked for, by the stream's header: Pixel x the lines
// asked (all for 0) at 8 bits for gray, 32 for the 4-byte channel sequences of OutMode,
// else 24. The record's InImage (Pixel, Line, BitsPerPixel), which a first strip fills
// from the stream, may still describe another page: it neither sizes the block nor makes
// the library read or write past the strip's bytes. A block of the library smaller than that is refused with SS_ILLEGALINPUTBUFFER
// / ERR_ILLEGALINPUTBUFFER and left as it is; so is any block whose output would hold or
// overlap the stream (pSrc itself, or the stream inside the block), the stream left as it
// is too, on every strip of a page. After a failure *pDes is as given, and a block made
// for the call is released.
// JPEGDecodeLines 0 decodes the whole page (a later strip may not ask 0); a strip asks a
// multiple of 16 lines, or any number that reaches the page's last line. Another count is
// refused with SS_BITSUNSUPPORTED / ERR_ILLEGALDATA: a first strip then keeps no job, a
// later strip leaves the job as it was. Each later strip brings the page's stream again
// (pSrc and *pulJpegSize as the first strip gave them); a strip of another stream
// (another shape, or any byte other than the first strip's) answers SS_ILLEGALDATA /
// ERR_STREAMENDED, the record, *pDes and the job as given.
// A page's size is held against its scan data, the bytes from the start of scan to the
// end marker (restart markers and stuffing left out), at two bits for each MCU the frame
// header claims; a page they cannot hold is refused with SS_ILLEGALDATA / ERR_ILLEGALDATA
// before a block is allocated. Bytes after the end marker and other segments (comments,
// application data) are never read as the page's.
// A page decoded strip by strip keeps a job from its first strip (JPEGDecodePosY 0) to
// its last. Each later strip starts where the one before ended (JPEGDecodePosY the sum of
// the lines asked so far) through the record the first strip filled (InImage.Pixel, Line
// and BitsPerPixel as it wrote them); a strip asked again, skipped to or past the page,
// or through a record of another page answers SS_ILLEGALDATA / ERR_STREAMENDED, the
// record, *pDes and the job as given, so the right strip can follow. A later strip that
// fails leaves the job as it was, so the same strip can be asked again; a first strip
// that fails keeps no job. A job id comes back only after 255 later jobs began, so a
// later strip whose job the library no longer holds answers SS_ILLEGALDATA /
// ERR_STREAMENDED, the record and *pDes as given: its job was released (the reset call,
// both buffers NULL, releases a page left part way), emptied by the last TerminateLib, or
// reclaimed. 64 pages left part way hold every slot; the next page's first strip then
// reclaims the least recently used, and a page left while 255 later jobs began is
// reclaimed for its id. What the one-byte id leaves open: a record kept past that, whose
// id now names a page of the same stream standing at the same line, continues that page.
int64_t JpegDecoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJpegSize, int64_t* pStatus);

// Encodes the raster InImage describes with OutImage's quality into *pDes (allocated with
// 4,000,000 spare bytes when NULL); the stream's length goes to *pulJFIFSize. A caller's
// *pDes must hold Pixel x Line bytes (x 3 for colour) + 4,000,000; a longer stream is
// refused with SS_BITSUNSUPPORTED / ERR_ILLEGALDATA and nothing is written. A block of
// the library (such as an earlier output) is written where it holds the stream and room
// for an Exif segment, else refused with SS_ILLEGALINPUTBUFFER / ERR_ILLEGALINPUTBUFFER;
// so are the page and a block that holds it. After a failure *pDes is as given. Its job
// lasts the call alone: pages left part way in JpegDecoder never keep it from encoding.
int64_t JpegEncoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJFIFSize, int64_t* pStatus);

// JpegEncoder, then the Exif APP1 of pExif inserted into the stream in place. *pDes is
// as given when either fails (a block made for it released).
int64_t JpegEncoderEXIF(const void* pSrc, void** pDes, NIDATA* pNi, const EXIFInfo* pExif,
                        uint64_t* pulJFIFSize, int64_t* pStatus);
#ifdef __cplusplus
}
#endif
