// The model file DeviceList_pelvox.conf: one line per scanner model, naming the model
// (which is also the driver library's base name), its USB vendor and product id in
// hexadecimal and an optional type text.
//
//   pelvox_lima 0xFE11 0x0A01
//   "Model With Blanks" fe11 0a02 Sheetfed scanner
//
// Lines beginning with anything but a digit, an ASCII letter or a double quote are
// skipped (comments, blank lines, leading blanks).
#pragma once

#include <cstdio>

constexpr int kModelTextSize = 128;  // model and type buffers, terminator included

struct ModelFileLine {
    char model[kModelTextSize];
    char type[kModelTextSize];  // empty when the line has none
    unsigned vid;
    unsigned pid;
};

// Parses one line (without or with its line end). Returns false for a line that names
// no usable model: a skipped line, a model name that is empty or holds a '/' (the name
// becomes a file name), or a vendor or product id that is missing or no 16-bit
// hexadecimal number. Texts longer than 127 characters are cut.
bool ParseModelFileLine(const char* line, ModelFileLine* out);

// Looks vid:pid up in an open model file; the first matching line wins. On a match
// fills model and type (kModelTextSize each; "Scanner" when the line has no type).
bool FindModelInFile(FILE* file, int vid, int pid, char* model, char* type);

// Opens DeviceList_pelvox.conf from each folder of SANE_CONFIG_DIR (colon-separated),
// then from the two configured folders, and looks vid:pid up in the first file that
// opens. 1 found, 0 not.
int GetConnectedScannerName(char* pModelName, char* pScannerType, int nVid, int nPid);
