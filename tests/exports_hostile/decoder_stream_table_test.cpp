// The decoders over what may stand around a stream's scan, each through the decoder
// subjects as a library caller calls them, the stream in a buffer of exactly its bytes:
// restart markers of every interval, bytes after the end marker and comment segments
// change no line; a frame header that claims more than the scan holds is refused before
// a block is allocated, however long the stream around the scan is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "export_subjects.h"
#include "imagelib/services/result_codes.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"
#include "veltro/jpeg_exports.h"
#include "veltro/lifecycle_exports.h"

namespace {

using jpegtest::Bytes;

struct StreamAnswer {
    int64_t msg = 0, status = 0;
    Bytes lines;
    bool handedOut = false;
};

// The subject's call (whole, or a first strip and the next) on the stream, *pDes NULL.
StreamAnswer DecodeBySubject(const Subject& s, const Bytes& stream)
{
    GuardedBlock src{stream.size()};
    std::memcpy(src.data(), stream.data(), stream.size());
    NIDATA ni = Record(s, kGoodPage);
    const uint32_t strip = ni.OutImage.Jpeg.JPEGDecodeLines;
    void* out = nullptr;
    StreamAnswer a;
    int64_t reset = 0;
    a.msg = strip ? DecodeSecondStrip(src.data(), &out, &ni, &a.status, stream.size(), &reset)
                  : DecodeStream(src.data(), &out, &ni, &a.status, stream.size());
    a.handedOut = out != nullptr;
    if (a.msg == SS_SUCCESS && out) {
        const auto* l = static_cast<const uint8_t*>(out);
        a.lines.assign(l, l + size_t(ni.InImage.Pixel) * (ni.InImage.BitsPerPixel / 8) * (strip ? strip : ni.InImage.Line));
    }
    FreeMemory(out);
    return a;
}

Bytes SubjectStream(const Subject& s)
{
    const std::unique_ptr<GuardedBlock> block = LayStreamOf(s);
    return Bytes(block->data(), block->data() + block->size());
}

// The subject's good page, tight rows, as cjpeg compresses it with `options`.
Bytes SubjectTurboStream(const Subject& s, const std::string& options)
{
    const NIDATA ni = Record(s, kGoodPage);
    const std::unique_ptr<GuardedBlock> laid = Lay(ni.InImage);
    const int channels = ni.InImage.BitsPerPixel / 8;
    jpegtest::Image img{int(ni.InImage.Pixel), int(ni.InImage.Line), channels, {}};
    const size_t row = size_t(img.width) * size_t(channels);
    for (uint32_t y = 0; y < ni.InImage.Line; ++y)
        img.pixels.insert(img.pixels.end(), laid->data() + y * ni.InImage.BytesPerLine,
                          laid->data() + y * ni.InImage.BytesPerLine + row);
    return jpegtest::cjpeg(img, options);
}

std::vector<const Subject*> DecoderSubjects()
{
    std::vector<const Subject*> v;
    for (size_t k = 0; k < kDecoderCount; ++k) v.push_back(&kDecoders[k]);
    return v;
}

class DecoderStreams : public ::testing::TestWithParam<const Subject*> {
protected:
    void SetUp() override { InitializeLib(nullptr); }
    void TearDown() override { TerminateLib(); }
};

// Restart intervals of one MCU to more than a row (the page is two colour or three gray
// MCUs wide), and of whole rows: the lines of the same stream without restart markers.
TEST_P(DecoderStreams, RestartIntervalsOfEveryLengthChangeNoLine)
{
    const Subject& s = *GetParam();
    const std::string sampling = s.mode == kModeGray ? "-grayscale" : "-sample 2x2";
    const StreamAnswer plain = DecodeBySubject(s, SubjectTurboStream(s, sampling));
    ASSERT_TRUE(plain.msg == SS_SUCCESS && plain.status == ERR_NONE && !plain.lines.empty()) << s.name;
    for (const char* restart : {"1B", "2B", "3B", "4B", "5B", "7B", "1", "2", "5"}) {
        const StreamAnswer a = DecodeBySubject(s, SubjectTurboStream(s, sampling + " -restart " + restart));
        EXPECT_TRUE(a.msg == plain.msg && a.status == plain.status && a.lines == plain.lines)
            << s.name << ", restart " << restart << " answered " << a.msg << " / " << a.status;
    }
}

// Bytes after the end marker (zeros, FF, the stream again) and a large comment segment:
// the answer and lines of the stream alone.
TEST_P(DecoderStreams, WhatFollowsTheEndMarkerChangesNoLine)
{
    const Subject& s = *GetParam();
    const Bytes stream = SubjectStream(s);
    const StreamAnswer plain = DecodeBySubject(s, stream);
    ASSERT_TRUE(plain.msg == SS_SUCCESS && plain.status == ERR_NONE && !plain.lines.empty()) << s.name;
    const std::pair<const char*, Bytes> variants[] = {
        {"64 KB of zeros after the end marker", jpegtest::withTail(stream, 65536, 0x00)},
        {"FF bytes after the end marker", jpegtest::withTail(stream, 999, 0xFF)},
        {"the stream twice", [&] { Bytes t = stream; t.insert(t.end(), stream.begin(), stream.end()); return t; }()},
        {"a comment segment of 65533 bytes", jpegtest::withSegments(stream, 0xFE, 65533)},
    };
    for (const auto& [what, variant] : variants) {
        const StreamAnswer a = DecodeBySubject(s, variant);
        EXPECT_TRUE(a.msg == plain.msg && a.status == plain.status && a.lines == plain.lines)
            << s.name << ", " << what << " answered " << a.msg << " / " << a.status;
    }
}

// The page's stream claiming a larger page, filled beside its scan (after the end marker,
// or in comment segments) to the length the claim needs at two bits an MCU: refused with
// -4005 / -1007, nothing handed out (nor a block of gigabytes asked for).
TEST_P(DecoderStreams, ClaimsPastTheScanAreRefused)
{
    const Subject& s = *GetParam();
    const Bytes stream = SubjectStream(s);
    // Counted in 8 x 8 MCUs, the smallest: the fill is long enough for any sampling.
    const uint64_t mcuSide = 8;
    for (const uint32_t side : {uint32_t(4000), uint32_t(20000)}) {
        const Bytes claimed = jpegtest::withClaim(stream, side, side);
        const uint64_t mcus = ((side + mcuSide - 1) / mcuSide) * ((side + mcuSide - 1) / mcuSide);
        const uint64_t need = (mcus * 2 + 7) / 8 + 1;
        const std::pair<const char*, Bytes> variants[] = {
            {"nothing around the scan", claimed},
            {"zeros after the end marker", jpegtest::withTail(claimed, need, 0x00)},
            {"comment segments", jpegtest::withSegments(claimed, 0xFE, need)},
        };
        for (const auto& [what, variant] : variants) {
            const StreamAnswer a = DecodeBySubject(s, variant);
            EXPECT_TRUE(a.msg == SS_ILLEGALDATA && a.status == ERR_ILLEGALDATA && !a.handedOut)
                << s.name << ", " << side << " x " << side << ", " << what << " answered " << a.msg << " / " << a.status;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Decoders, DecoderStreams, ::testing::ValuesIn(DecoderSubjects()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
