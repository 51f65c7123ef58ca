// Exports called through one signature (page, *pDes, record, status), so a table of
// callers can hold them side by side.
#pragma once

#include <cstdint>

#include "guarded_block.h"
#include "veltro/doc_info.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/nidata.h"

using Call = int64_t (*)(const void* src, void** des, NIDATA* ni, int64_t* status);

// The JFIF length the last call through a wrapper below stated (the table's calls run one
// at a time): a stream handed out is compared by it, byte for byte.
inline uint64_t statedStreamBytes = 0;

template <int64_t (*F)(const void*, void**, NIDATA*, void*, int64_t*)>
int64_t Plain(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    return F(src, des, ni, nullptr, status);
}

// A JPEG crop of the whole page in one call; the page's crop job is released after it,
// so each call starts a job of its own.
inline int64_t JpegCropRaw(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    const int64_t msg = JpegCrop(src, des, ni, &size, status, 0, &strip);
    statedStreamBytes = size;
    JpegCrop(nullptr, nullptr, ni, &size, &released, 0, &strip);
    return msg;
}

inline int64_t JpegCropContRaw(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    const int64_t msg = JpegCropCont(src, des, ni, &size, status, 0, nullptr, 0, 0, &strip);
    statedStreamBytes = size;
    JpegCropCont(nullptr, nullptr, ni, &size, &released, 0, nullptr, 0, 0, &strip);
    return msg;
}

// The same with the caller's DocInfo, ending at the guard: a call writes its fields and
// nothing behind.
template <bool Cont>
int64_t JpegCropExRaw(const void* src, void** des, NIDATA* ni, int64_t* status)
{
    GuardedBlock info{sizeof(DocInfo)};
    uint64_t size = 0;
    int64_t strip = 0, released = 0;
    const auto crop = [&](const void* s, void** d, int64_t* st) {
        return Cont ? JpegCropContEx(s, d, ni, info.data(), &size, st, 0, nullptr, 0, 0, &strip)
                    : JpegCropEx(s, d, ni, info.data(), &size, st, 0, &strip);
    };
    const int64_t msg = crop(src, des, status);
    statedStreamBytes = size;
    crop(nullptr, nullptr, &released);
    return msg;
}

// A stream of `bytes` decoded whole into *pDes.
inline int64_t DecodeStream(const void* src, void** des, NIDATA* ni, int64_t* status, uint64_t bytes)
{
    return JpegDecoder(src, des, ni, &bytes, status);
}

// A stream's first strip, as the record asks it, into a block of its own, the next into
// *pDes through the record the first filled; then the reset call releases the page's job
// whatever the strips answered, its answer in *reset.
inline int64_t DecodeSecondStrip(const void* src, void** des, NIDATA* ni, int64_t* status, uint64_t bytes,
                                 int64_t* reset)
{
    void* first = nullptr;
    int64_t msg = JpegDecoder(src, &first, ni, &bytes, status);
    FreeMemory(first);
    if (msg == SS_SUCCESS) {
        ni->OutImage.Jpeg.JPEGDecodePosY += ni->OutImage.Jpeg.JPEGDecodeLines;
        msg = JpegDecoder(src, des, ni, &bytes, status);
    }
    int64_t released = 0;
    *reset = JpegDecoder(nullptr, nullptr, ni, nullptr, &released);
    return msg;
}
