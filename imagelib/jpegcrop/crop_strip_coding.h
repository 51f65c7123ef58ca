// The coding of a JFIF strip: everything its header says that decides how its
// entropy-coded data decode, as the codec's own parser reads it. A strip joins a block,
// under the block's header, only when the two codings decode data alike, so that the
// block decodes each of its strips to the strip's own decode.
#pragma once

#include <cstdint>
#include <vector>

struct CropStripCoding {
    // Components, their sampling factors, the quantisation and Huffman tables each of
    // them uses (their contents, not their slots), the colour transform and the frame's
    // width, one after the other.
    std::vector<uint8_t> decoding;
    int32_t mcuHeight = 0;
    int32_t restartInterval = 0;  // MCUs, 0 for none
};

// Reads the coding of the stream whose header (SOI to the end of its SOS segment) is the
// first headerEnd bytes at p. The codec's parser's result: 1, or its failure (-9 for
// memory, -4 and -302 for a header it does not take).
int32_t readCropStripCoding(const uint8_t* p, uint32_t headerEnd, CropStripCoding* coding);
