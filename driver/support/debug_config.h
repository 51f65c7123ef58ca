// Reading of the driver's two configuration files (Debug.conf in the debug folder,
// QVLLD.conf in the configuration folders) and the folders they are looked up in.
// Internal to the driver library; the shipped folders come from build_settings.h.
#pragma once

#include <optional>
#include <string>

#include "pelvox/config_lines.h"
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

// A decimal key's value into *pdwValue: taken when the line is whole and the value is a
// plain decimal number (digits alone, leading zeros allowed) that fits 32 bits. With a
// cap, any larger number (however many digits) is the cap; without one, a number over
// 32 bits is passed over, as is anything else. What is passed over or capped is told
// through onNote as "<fileName>: <key> <value as written>: <why>". False leaves
// *pdwValue alone.
bool TakeDecimal(const char* fileName, const ConfigPair& pair, DWORD* pdwValue, const ConfigNote& onNote,
                 std::optional<DWORD> cap = std::nullopt);

// Applies Debug.conf to pConfig when the file and its folder are trusted (see
// OpenTrustedFile); a missing or untrusted file leaves pConfig as it is. onNote gets a
// line for each of its keys passed over (the log is not up yet: the caller keeps them).
void ReadDebugConf(const std::string& confPath, DebugConfig* pConfig, const ConfigNote& onNote = nullptr);

// The longest wait after a USB reset, in microseconds (10 s; a reset needs a few).
constexpr DWORD kResetUSBTimeoutMaxUs = 10000000;

// Reads ResetUSB and ResetUSBTimeout from the first QVLLD.conf that is a regular file
// within kConfigFileMaxBytes. A timeout over kResetUSBTimeoutMaxUs, however large, is
// capped there. onNote gets a log line for a file passed over as unusable (a FIFO, a
// device, a folder, too large; not for a missing one), a value passed over and a capped
// timeout.
void ReadDriverConf(const DebugFolders& folders, DWORD* pdwResetUSB, DWORD* pdwResetUSBTimeout,
                    const ConfigNote& onNote = nullptr);
