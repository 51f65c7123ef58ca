// Line reader and key handling of Debug.conf and QVLLD.conf.
#include "driver/support/debug_config.h"

#include <cstdarg>
#include <cstring>
#include <string_view>

#include "build_settings.h"
#include "pelvox/config_file.h"
#include "pelvox/trusted_file.h"

namespace {

const size_t kMaxWord = 255;
const size_t kMaxLine = 1024;
const size_t kLogNameLength = sizeof("QVDrv.txt") - 1;
const size_t kMaxPath = 255;

DebugFolders ShippedFolders()
{
    return DebugFolders{PELVOX_DRVLOG_DIR, PELVOX_CONF_DIR_2, PELVOX_CONF_DIR_1};
}

DebugFolders& Folders()
{
    static DebugFolders folders = ShippedFolders();
    return folders;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next word of *pRest (a NUL is part of a word), empty at the end; moves past it.
std::string_view NextWord(std::string_view* pRest)
{
    std::string_view& rest = *pRest;
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

struct LineShape {
    size_t length; // bytes kept in the line
    bool blCut;    // more bytes followed, skipped
    bool blNul;    // a NUL byte among those kept
};

// Reads the next line into line, cut at kMaxLine - 1 bytes with the rest of it skipped;
// false at the end of the file.
bool ReadLine(FILE* pFile, char (&line)[kMaxLine], LineShape* pShape)
{
    LineShape shape{0, false, false};
    int c;
    while ((c = std::getc(pFile)) != EOF && c != '\n') {
        if (shape.length == kMaxLine - 1) {
            shape.blCut = true;
            continue;
        }
        shape.blNul = shape.blNul || c == '\0';
        line[shape.length++] = static_cast<char>(c);
    }
    *pShape = shape;
    return c != EOF || shape.length > 0 || shape.blCut;
}

const char* LineFlaw(const LineShape& shape, std::string_view value)
{
    if (shape.blCut) return "a line over 1023 bytes, passed over";
    if (shape.blNul) return "a NUL byte in the line, passed over";
    if (value.empty()) return "no value, passed over";
    if (value.size() > kMaxWord) return "a word over 255 characters, passed over";
    return nullptr;
}

// A word as the log shows it: control bytes visible, a long one cut with its length.
std::string Shown(std::string_view word)
{
    const size_t kShownMax = 40;
    std::string text;
    for (size_t i = 0; i < word.size() && i < kShownMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c == 0) text += "\\0";
        else if (c < 0x20 || c == 0x7F) text += '?';
        else text += static_cast<char>(c);
    }
    if (word.size() > kShownMax) text += "... (" + std::to_string(word.size()) + " characters)";
    return text;
}

enum class DecimalShape { Fits, TooLarge, NotDecimal };

// Digits alone, leading zeros allowed; *pdwValue is set when it fits 32 bits.
DecimalShape ReadDecimal(std::string_view word, DWORD* pdwValue)
{
    if (word.empty()) return DecimalShape::NotDecimal;
    uint64_t value = 0;
    bool blTooLarge = false;
    for (char c : word) {
        if (c < '0' || c > '9') return DecimalShape::NotDecimal;
        if (!blTooLarge) value = value * 10 + static_cast<uint64_t>(c - '0');
        blTooLarge = blTooLarge || value > 0xFFFFFFFFu;
    }
    if (blTooLarge) return DecimalShape::TooLarge;
    *pdwValue = static_cast<DWORD>(value);
    return DecimalShape::Fits;
}

__attribute__((format(printf, 2, 3))) void Tell(const ConfigNote& onNote, const char* pszFormat, ...)
{
    if (!onNote) return;
    char note[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(note, sizeof note, pszFormat, args);
    va_end(args);
    onNote(note);
}

void TellPair(const ConfigNote& onNote, const char* fileName, const ConfigPair& pair, const char* why)
{
    if (!onNote) return;
    Tell(onNote, "%s: %s%s%s: %s", fileName, Shown(pair.key).c_str(), pair.value.empty() ? "" : " ",
         Shown(pair.value).c_str(), why);
}

} // namespace

const DebugFolders& GetDebugFolders() { return Folders(); }
void SetDebugFoldersForTesting(const DebugFolders& folders) { Folders() = folders; }
void ResetDebugFolders() { Folders() = ShippedFolders(); }

void ReadConfigPairs(FILE* pFile, const std::function<void(const ConfigPair&)>& onPair)
{
    char line[kMaxLine];
    LineShape shape;
    while (ReadLine(pFile, line, &shape)) {
        std::string_view rest(line, shape.length);
        ConfigPair pair{NextWord(&rest), {}, nullptr};
        if (pair.key.empty()) continue;
        pair.value = NextWord(&rest);
        pair.flaw = LineFlaw(shape, pair.value);
        onPair(pair);
    }
}

bool TakeDecimal(const char* fileName, const ConfigPair& pair, DWORD* pdwValue, const ConfigNote& onNote,
                 std::optional<DWORD> cap)
{
    if (pair.flaw) {
        TellPair(onNote, fileName, pair, pair.flaw);
        return false;
    }
    DWORD dwValue = 0;
    const DecimalShape shape = ReadDecimal(pair.value, &dwValue);
    if (shape == DecimalShape::NotDecimal) {
        TellPair(onNote, fileName, pair, "not a decimal number, passed over");
        return false;
    }
    if (shape == DecimalShape::TooLarge && !cap) {
        TellPair(onNote, fileName, pair, "over 4294967295, passed over");
        return false;
    }
    if (cap && (shape == DecimalShape::TooLarge || dwValue > *cap)) {
        char why[96];
        std::snprintf(why, sizeof why, "over %u, the most it takes: %u used", static_cast<unsigned>(*cap),
                      static_cast<unsigned>(*cap));
        TellPair(onNote, fileName, pair, why);
        dwValue = *cap;
    }
    *pdwValue = dwValue;
    return true;
}

void ReadTrustedConfigPairs(const std::string& confPath, const std::function<void(const ConfigPair&)>& onPair)
{
    FILE* pFile = OpenTrustedConfigFile(confPath);
    if (!pFile) return;
    ReadConfigPairs(pFile, onPair);
    std::fclose(pFile);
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
                TellPair(onNote, "Debug.conf", pair, pair.flaw);
                return;
            }
            std::string path(pair.value);
            if (path.back() != '/') path += '/';
            // The log file's name must still fit behind the folder.
            if (path.size() + kLogNameLength <= kMaxPath) pConfig->savePath = path;
            else TellPair(onNote, "Debug.conf", pair, "too long for the log's name behind it, passed over");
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
        break;
    }
}
