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

#include <sane/sane.h>

#include <cstdio>

constexpr int kModelTextSize = 128;  // model and type buffers, terminator included

struct ModelFileLine {
    char model[kModelTextSize];
    char type[kModelTextSize];  // empty when the line has none
    unsigned vid;
    unsigned pid;
    // Why a line that is no comment names no usable model; null otherwise.
    const char* malformed;
    bool modelCut;  // the model name was longer than kModelTextSize - 1
    bool typeCut;
};

// Parses one line (without or with its line end). Returns false for a line that names
// no usable model: a skipped line, a model name that is empty or holds a '/' (the name
// becomes a file name), or a vendor or product id that is missing or no 16-bit
// hexadecimal number (then `malformed` says which). Texts longer than 127 characters
// are cut (and flagged).
bool ParseModelFileLine(const char* line, ModelFileLine* out);

enum class ModelLookup {
    NotListed = 0,
    Found = 1,
    ReadFailed,  // the read stopped before the file's end (errno says why)
};

// Looks vid:pid up in an open model file; the first matching line wins. On a match
// fills model and type (kModelTextSize each; "Scanner" when the line has no type). A
// read that fails (memory for a line, an I/O error) is ReadFailed, never the file's end.
ModelLookup FindModelInFile(FILE* file, int vid, int pid, char* model, char* type);

// Looks vid:pid up in DeviceList_pelvox.conf of the first folder that holds it as a
// regular file: each folder of SANE_CONFIG_DIR (colon-separated), then the two
// configured folders; a folder without it, or with something else under its name, is
// passed over. SANE_STATUS_GOOD with *found set, or the status of a file that could
// not be opened or read (SANE_STATUS_NO_MEM when memory or descriptors ran out).
SANE_Status LookUpModel(int vid, int pid, char* pModelName, char* pScannerType, bool* found);
