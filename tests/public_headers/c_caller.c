// A C caller of the image library, built as C99 with every public header: it opens the
// library, reads its version, binarises a page and has one refused, reading the record
// and the codes as a C compiler lays them out.
#include "every_public_header.h"

#include <stdio.h>
#include <string.h>

enum { kWidth = 64, kHeight = 32, kRowBytes = kWidth / 8 };

static int failures = 0;

static void expect(int holds, const char* what)
{
    if (!holds) {
        fprintf(stderr, "%s\n", what);
        ++failures;
    }
}

// A gray page of paper with a band of ink across rows 12 to 19.
static void fillPage(uint8_t* page)
{
    int x, y;
    for (y = 0; y < kHeight; ++y)
        for (x = 0; x < kWidth; ++x)
            page[y * kWidth + x] = (y >= 12 && y < 20 && x >= 8 && x < 56) ? 30 : 220;
}

static NIDATA grayRecord(void)
{
    NIDATA ni;
    memset(&ni, 0, sizeof ni);
    ni.InImage.ScanMode = kModeGray;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.SamplePerPixel = 1;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.BytesPerLine = kWidth;
    ni.InImage.XRes = ni.InImage.YRes = 200;
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;  // BW.BytesPerLine left 0: the library states it
    return ni;
}

int main(void)
{
    static uint8_t page[kWidth * kHeight];
    static uint8_t bits[kRowBytes * kHeight];
    char version[64];
    int32_t written;
    NIDATA ni;
    void* out = bits;
    int64_t status = 7;
    int64_t msg;

    expect(InitializeLib("") == 0, "InitializeLib did not answer 0");
    written = GetVeltroVersion((int32_t)sizeof version, version);
    expect(written > 1 && (size_t)written == strlen(version) + 1, "GetVeltroVersion: no version text");

    fillPage(page);
    ni = grayRecord();
    msg = lThreshold(page, &out, &ni, NULL, &status);
    expect(msg == SS_SUCCESS && status == ERR_NONE, "lThreshold refused a gray page");
    // Fields the library writes far into the record: the C layout must be the library's.
    expect(ni.OutImage.ImageWidth == kWidth && ni.OutImage.ImageHeight == kHeight,
           "OutImage.ImageWidth / ImageHeight not the page's size");
    expect(ni.OutImage.BW.BytesPerLine == kRowBytes, "OutImage.BW.BytesPerLine not stated as Pixel / 8");
    expect(bits[2 * kRowBytes + 3] == 0xFF && bits[15 * kRowBytes + 3] != 0xFF,
           "paper not white or ink not black in the 1-bit rows");

    // ScanMode 0 names no colour mode.
    memset(bits, 0x5A, sizeof bits);
    ni = grayRecord();
    ni.InImage.ScanMode = 0;
    msg = lThreshold(page, &out, &ni, NULL, &status);
    expect(msg == SS_BITSUNSUPPORTED && status == ERR_BADSCANMODE,
           "ScanMode 0 not refused with SS_BITSUNSUPPORTED / ERR_BADSCANMODE");
    expect(out == bits && bits[0] == 0x5A && bits[sizeof bits - 1] == 0x5A, "a refused call wrote the output");

    expect(TerminateLib() == 0, "TerminateLib did not answer 0");
    if (failures == 0) printf("a C caller: version %s, a page binarised, ScanMode 0 refused\n", version);
    return failures == 0 ? 0 : 1;
}
