// EXIFInfo: the Exif record of JpegEncoderEXIF and of the driver's JpegDecoderEXIF.
#pragma once

// The two text fields of the Exif APP1 segment (tags 305 and 315).
typedef struct EXIFInfo {
    char Software[256];
    char Artist[256];
} EXIFInfo;
