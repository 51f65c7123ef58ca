// Key lookup in the shared debug settings file that the driver and the library read
// from /tmp/DrvLog. That folder may be writable by anyone, so the file is read only when
// trusted_file.h trusts it: owned by the user or root, not writable by group or others,
// not a symbolic link, a regular file within kConfigFileMaxBytes (anything else reads as
// a missing file).
#pragma once

#include <cstdint>

#include "pelvox/config_lines.h"

constexpr const char* kDebugConfPath = "/tmp/DrvLog/Debug.conf";

// Value kinds of ReadDebugConf.
enum DebugConfType : int32_t {
    kDebugConfDecimal = 0,  // a 32-bit integer
    kDebugConfText = 1,     // the text, at most length - 1 characters and a zero
    kDebugConfNumber = 2,   // ParseNumber of the text, 32-bit unsigned
};

// "0x"/"0X" and one to eight hexadecimal digits, or one to ten decimal digits not above
// 4294967295; any other text gives 0.
uint32_t ParseNumber(const char* text);

// Reads the value of keyName (first word of a line, case ignored; the value as
// config_lines.h reads it) from kDebugConfPath, in the line format of config_lines.h. The first line of the
// key that is taken wins: a flawed line, a decimal value that is no optional '-' and
// digits within 32 signed bits, or a number ParseNumber would not take, is passed over
// with a log line at kLogConfig. The output (4 bytes, or length bytes for text) is
// cleared first and stays clear when the file is missing, untrusted or lacks the key.
// Returns 0; ERR_UNKNOWNFAIL when a text value did not fit in length bytes with its
// zero (length - 1 characters of it are left there); ERR_NULLDESCRIPTOR for a missing
// key name or output.
int64_t ReadDebugConf(const char* keyName, void* pValue, int32_t type, uint32_t length);
// The same over another file; the log lines go to onNote instead when given (a caller
// reading before the library's log is set up keeps them for later).
int64_t ReadDebugConfFrom(const char* path, const char* keyName, void* pValue, int32_t type,
                          uint32_t length, const ConfigNote& onNote = nullptr);
