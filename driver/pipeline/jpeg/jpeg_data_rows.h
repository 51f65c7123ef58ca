// The lines a device's JPEG data holds, found in the data itself: its entropy-coded
// MCUs are walked, Huffman code by code, up to the end marker. A stream the driver wraps
// carries a frame whose height the driver wrote from the page values; only the data tell
// what the device sent.
#pragma once

#include <cstddef>
#include <cstdint>

struct JpegDataRows {
    uint32_t rows = 0;      // whole MCU rows in the data before the end marker
    uint32_t rowLines = 0;  // lines of one MCU row (8 or 16)
    uint32_t frameLines = 0;
    size_t heightPos = 0;   // offset of the frame's height field
};

// False when the stream is no single-scan baseline frame the walk knows (such a stream
// is left to the decoder's own checks).
bool FindJpegDataRows(const uint8_t* pStream, size_t nSize, JpegDataRows* pRows);

// Writes into the frame of a stream the driver wrapped the lines its data hold: the
// device's own frame height where it sent one and the data agree with
// it, else the page values where the data agree with them (both are known only to the
// last MCU row from the data alone), else every line of the data's rows. 0 (the page
// cannot be told) when neither agrees with data that hold more rows than the window's
// lines take: the page values then describe another geometry (a width of one pixel
// makes every block a row). A stream the walk does not know is left as it is. Logs what
// it changed.
void FrameWrappedJpegByData(uint8_t* pStream, size_t nSize, uint32_t dwDeviceFrame, uint32_t dwStated,
                            uint32_t dwWindowLines);
