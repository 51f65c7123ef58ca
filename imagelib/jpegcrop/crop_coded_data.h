// The scan of a JFIF stream as the JPEG crop takes it: its entropy-coded data from
// behind the SOS segment to the stream's own end of image, found by the codec's marker
// reader (stuffed bytes and restart markers are passed as the decoder passes them), and
// the least data a frame of that many blocks is coded in.
#pragma once

#include "imagelib/jpegcrop/crop_stream_header.h"

#include <cstdint>

struct CropCodedData {
    uint32_t end = 0;       // the EOI marker, or the stream's end when it has none
    bool ended = false;     // an EOI closes the scan
    int64_t restarts = 0;   // RSTn markers inside the scan
    uint64_t bytes = 0;     // coded bytes, unstuffed, restart markers left out
};

// Reads the scan behind h.headerEnd. false, with *fail, for a scan that ends in a DNL
// (the crop takes its lines from the frame header) or whose data cannot hold the frame
// the header claims; bytes after the end of image and in other segments never count.
bool readCropCodedData(const uint8_t* p, uint32_t size, const CropStreamHeader& h, CropCodedData* d,
                       ImageResult* fail);
