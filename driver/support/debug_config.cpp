// Key handling of Debug.conf and QVLLD.conf.
#include "driver/support/debug_config.h"

#include <cstdarg>

#include "build_settings.h"
#include "pelvox/config_file.h"

namespace {

// Turns the key lines of two configuration files into settings and reports what it cannot use
// through a callback. Callers put the defaults in first: a value is stored only after passing its
// checks, so an absent or bad key leaves the default standing. Number keys go through TakeDecimal,
// while SavePath has checks of its own. The folders live in one process-wide object that tests can
// replace, which must happen before the reading starts.
const size_t kLogNameLength = sizeof("QVDrv.txt") - 1;
// Leaves one byte for the terminator in the 256-byte path buffers of the log. With the 9
// characters of the log's name, a folder may take up to 246, its final '/' included.
const size_t kMaxPath = 255;

DebugFolders ShippedFolders()
{
    // The members are filled in order, so PELVOX_CONF_DIR_2 is searched before PELVOX_CONF_DIR_1.
    return DebugFolders{PELVOX_DRVLOG_DIR, PELVOX_CONF_DIR_2, PELVOX_CONF_DIR_1};
}

DebugFolders& Folders()
{
    // Built on the first call, so it is ready whichever caller comes first. GetDebugFolders
    // returns a reference to this same object, so a replacement also shows through references
    // already held.
    static DebugFolders folders = ShippedFolders();
    return folders;
}

__attribute__((format(printf, 2, 3))) void Tell(const ConfigNote& onNote, const char* pszFormat, ...)
{
    if (!onNote) return;
    char note[512];
    va_list args;
    va_start(args, pszFormat);
    // A longer note is cut to 511 characters and still ends in a null.
    std::vsnprintf(note, sizeof note, pszFormat, args);
    va_end(args);
    onNote(note);
}

} // namespace

const DebugFolders& GetDebugFolders() { return Folders(); }
void SetDebugFoldersForTesting(const DebugFolders& folders) { Folders() = folders; }
void ResetDebugFolders() { Folders() = ShippedFolders(); }

bool TakeDecimal(const char* fileName, const ConfigPair& pair, DWORD* pdwValue, const ConfigNote& onNote,
                 std::optional<DWORD> cap)
{
    if (pair.flaw) {
        TellConfigPair(onNote, fileName, pair, pair.flaw);
        return false;
    }
    uint64_t value = 0;
    const ConfigNumberShape shape = ReadConfigDigits(pair.value, 10, 0xFFFFFFFFu, &value);
    DWORD dwValue = static_cast<DWORD>(value);
    if (shape == ConfigNumberShape::NotANumber) {
        TellConfigPair(onNote, fileName, pair, "not a decimal number, passed over");
        return false;
    }
    if (shape == ConfigNumberShape::TooLarge && !cap) {
        TellConfigPair(onNote, fileName, pair, "over 4294967295, passed over");
        return false;
    }
    // The shape is tested besides the value because a number over 32 bits cannot be judged by
    // dwValue. With a cap of 10000000, both 12000000 and 99999999999 end as 10000000, while
    // 10000000 itself passes without a note.
    if (cap && (shape == ConfigNumberShape::TooLarge || dwValue > *cap)) {
        char why[96];
        std::snprintf(why, sizeof why, "over %u, the most it takes: %u used", static_cast<unsigned>(*cap),
                      static_cast<unsigned>(*cap));
        TellConfigPair(onNote, fileName, pair, why);
        dwValue = *cap;
    }
    *pdwValue = dwValue;
    return true;
}

void ReadDebugConf(const std::string& confPath, DebugConfig* pConfig, const ConfigNote& onNote)
{
    ReadTrustedConfigPairs(confPath, [pConfig, &onNote](const ConfigPair& pair) {
        if (pair.key == "DebugLevel") {
            TakeDecimal("Debug.conf", pair, &pConfig->dwDebugLevel, onNote);
        } else if (pair.key == "BufferedLog") {
            TakeDecimal("Debug.conf", pair, &pConfig->dwBufferedLog, onNote);
        } else if (pair.key == "SavePath") {
            if (pair.flaw) {
                TellConfigPair(onNote, "Debug.conf", pair, pair.flaw);
                return;
            }
            // A relative one would put the log and dumps into the front end's working folder.
            if (pair.value.front() != '/') {
                TellConfigPair(onNote, "Debug.conf", pair, "not an absolute folder, passed over");
                return;
            }
            std::string path(pair.value);
            // The slash is added before measuring, so it counts towards the limit: "/tmp/log"
            // becomes the 9 characters "/tmp/log/", and 18 with the log's name.
            if (path.back() != '/') path += '/';
            // The log file's name must still fit behind the folder.
            if (path.size() + kLogNameLength <= kMaxPath) pConfig->savePath = path;
            else TellConfigPair(onNote, "Debug.conf", pair, "too long for the log's name behind it, passed over");
        }
    });
}

void ReadDriverConf(const DebugFolders& folders, DWORD* pdwResetUSB, DWORD* pdwResetUSBTimeout,
                    const ConfigNote& onNote)
{
    for (const std::string* folder : {&folders.confFirst, &folders.confSecond}) {
        const std::string path = *folder + "QVLLD.conf";
        ConfigFileOutcome outcome;
        FILE* pFile = OpenConfigFile(path, kConfigFileMaxBytes, &outcome, nullptr);
        if (!pFile) {
            // Most systems have no QVLLD.conf: only one that is there and unusable is told.
            if (outcome != ConfigFileOutcome::Missing) {
                Tell(onNote, "QVLLD.conf: %s: %s, passed over", path.c_str(), ConfigFileOutcomeText(outcome));
            }
            continue;
        }
        ReadConfigPairs(pFile, [&](const ConfigPair& pair) {
            if (pair.key == "ResetUSB") TakeDecimal("QVLLD.conf", pair, pdwResetUSB, onNote);
            else if (pair.key == "ResetUSBTimeout")
                TakeDecimal("QVLLD.conf", pair, pdwResetUSBTimeout, onNote, kResetUSBTimeoutMaxUs);
        });
        std::fclose(pFile);
        // The first file that opens settles the matter, even if it holds neither key; the two
        // files are never merged.
        break;
    }
}
