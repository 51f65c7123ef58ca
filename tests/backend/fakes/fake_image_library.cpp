// An image library with the lifecycle exports the backend calls at open and close, and
// a JPEG "decoder" whose raw image repeats the compressed bytes, so a test can tell
// which bytes reached it.
#include <cstdint>
#include <cstdlib>

#include "veltro/nidata.h"

#include "tests/backend/fakes/fake_hooks.h"

extern "C" {

int64_t InitializeLib(const char*) { return fake::Call("InitializeLib"); }

int64_t TerminateLib() { return fake::Call("TerminateLib"); }

int64_t SetDebugMode(uint32_t level, const char* path)
{
    auto hook = fake::Find<decltype(&FakeLibraryDebugMode)>("FakeLibraryDebugMode");
    if (hook)
        hook(level, path);
    return 0;
}

int64_t FreeMemory(void* block)
{
    std::free(block);
    return fake::Call("FreeMemory");
}

// Like the library, the decoder sizes the page by the stream and writes its facts back.
static void WriteStreamFacts(NIDATA* pNi)
{
    size_t factsSize = 0;
    if (const auto* facts = static_cast<const uint32_t*>(fake::Record("jpeg_stream", &factsSize))) {
        NIInImage& in = pNi->InImage;
        in.Pixel = facts[0];
        in.Line = facts[1];
        in.BitsPerPixel = static_cast<uint8_t>(facts[2]);
        in.ScanMode = facts[2] == 24 ? kModeRGB : kModeGray;
        in.BytesPerLine = facts[0] * facts[2] / 8;
    }
}

int64_t JpegDecoder(void* pSrc, void** pDes, NIDATA* pNi, unsigned long* pulJpegSize,
                    int64_t* pStatus)
{
    *pStatus = 0;
    // Header facts only (no page asked for): what the fake's stream record says, without
    // taking a call of the ones a test scripts for the page's decode.
    if (!pDes) {
        WriteStreamFacts(pNi);
        return 0;
    }
    long rc = fake::Call("JpegDecoder");
    // An injected status (-1xxx) is a damaged stream: the library still hands out a page
    // with message 0 and tells only by its status.
    if (rc <= -1000 && rc > -2000) {
        *pStatus = rc;
        rc = 0;
    }
    if (rc != 0)
        return rc;
    WriteStreamFacts(pNi);
    const size_t samples = pNi->InImage.ScanMode == kModeRGB ? 3 : 1;
    const size_t bytes = size_t{pNi->InImage.Pixel} * pNi->InImage.Line * samples;
    auto* out = static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
    const auto* in = static_cast<const uint8_t*>(pSrc);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = *pulJpegSize ? in[i % *pulJpegSize] : 0;
    *pDes = out;
    return 0;
}

}  // extern "C"
