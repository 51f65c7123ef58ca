// Reading of the driver's two configuration files (Debug.conf in the debug folder,
// QVLLD.conf in the configuration folders) and the folders they are looked up in.
// Internal to the driver library; the shipped folders come from build_settings.h.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "qv/qv_types.h"

struct DebugFolders {
    std::string drvLog;     // Debug.conf and the default save path; ends with '/'
    std::string confFirst;  // QVLLD.conf is tried here first ...
    std::string confSecond; // ... then here
};

const DebugFolders& GetDebugFolders();
// Tests point the folders elsewhere; ResetDebugFolders restores the shipped ones.
void SetDebugFoldersForTesting(const DebugFolders& folders);
void ResetDebugFolders();

// Settings read from Debug.conf; members keep their value when a key is absent or bad.
struct DebugConfig {
    DWORD dwDebugLevel;
    DWORD dwBufferedLog;
    std::string savePath; // always ends with '/'
};

// Calls onPair(key, value) for every line of the file holding at least two words.
// Words end at white space (or a NUL) and are cut at 255 characters; lines are cut at
// 1,023 bytes, the rest of them skipped.
void ReadConfigPairs(FILE* pFile, const std::function<void(const char*, const char*)>& onPair);

// ReadConfigPairs over the trusted file at confPath (see OpenTrustedConfigFile); a
// missing, untrusted or refused file calls onPair never.
void ReadTrustedConfigPairs(const std::string& confPath,
                            const std::function<void(const char*, const char*)>& onPair);

// A plain unsigned decimal that fits 32 bits; false leaves *pdwValue alone.
bool ParseDecimal(const char* pszWord, DWORD* pdwValue);

// Applies Debug.conf to pConfig when the file and its folder are trusted (see
// OpenTrustedFile); a missing or untrusted file leaves pConfig as it is.
void ReadDebugConf(const std::string& confPath, DebugConfig* pConfig);

// The longest wait after a USB reset, in microseconds (10 s; a reset needs a few).
constexpr DWORD kResetUSBTimeoutMaxUs = 10000000;

// Reads ResetUSB and ResetUSBTimeout from the first QVLLD.conf that is a regular file
// within kConfigFileMaxBytes. A timeout over kResetUSBTimeoutMaxUs is capped there.
// onNote (may be empty) gets a log line for a file passed over as unusable (a FIFO, a
// device, a folder, too large; not for a missing one) and for a capped timeout.
void ReadDriverConf(const DebugFolders& folders, DWORD* pdwResetUSB, DWORD* pdwResetUSBTimeout,
                    const std::function<void(const char*)>& onNote = nullptr);
