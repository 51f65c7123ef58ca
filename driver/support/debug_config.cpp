// Line reader and key handling of Debug.conf and QVLLD.conf.
#include "driver/support/debug_config.h"

#include <cstdarg>
#include <cstring>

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

// Copies the next word of *ppLine into word (cut at kMaxWord) and moves past it.
bool NextWord(const char** ppLine, char (&word)[kMaxWord + 1])
{
    const char* p = *ppLine;
    while (*p && IsBlank(*p)) ++p;
    if (!*p) return false;
    size_t n = 0;
    for (; *p && !IsBlank(*p); ++p) {
        if (n < kMaxWord) word[n++] = *p;
    }
    word[n] = '\0';
    *ppLine = p;
    return true;
}

// Reads the next line into line, cut at kMaxLine - 1 bytes with the rest of it skipped
// (counted by bytes, not by strlen, so a NUL in it cannot make its tail a line of its
// own); false at the end of the file.
bool ReadLine(FILE* pFile, char (&line)[kMaxLine])
{
    size_t n = 0;
    int c;
    while ((c = std::getc(pFile)) != EOF && c != '\n') {
        if (n < kMaxLine - 1) line[n++] = static_cast<char>(c);
    }
    line[n] = '\0';
    return c != EOF || n > 0;
}

__attribute__((format(printf, 2, 3))) void Tell(const std::function<void(const char*)>& onNote,
                                                 const char* pszFormat, ...)
{
    if (!onNote) return;
    char note[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(note, sizeof note, pszFormat, args);
    va_end(args);
    onNote(note);
}

} // namespace

const DebugFolders& GetDebugFolders() { return Folders(); }
void SetDebugFoldersForTesting(const DebugFolders& folders) { Folders() = folders; }
void ResetDebugFolders() { Folders() = ShippedFolders(); }

void ReadConfigPairs(FILE* pFile, const std::function<void(const char*, const char*)>& onPair)
{
    char line[kMaxLine];
    while (ReadLine(pFile, line)) {
        const char* p = line;
        char key[kMaxWord + 1];
        char value[kMaxWord + 1];
        if (NextWord(&p, key) && NextWord(&p, value)) onPair(key, value);
    }
}

bool ParseDecimal(const char* pszWord, DWORD* pdwValue)
{
    if (!pszWord || !*pszWord) return false;
    uint64_t value = 0;
    for (const char* p = pszWord; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFu) return false;
    }
    *pdwValue = static_cast<DWORD>(value);
    return true;
}

void ReadTrustedConfigPairs(const std::string& confPath,
                            const std::function<void(const char*, const char*)>& onPair)
{
    FILE* pFile = OpenTrustedConfigFile(confPath);
    if (!pFile) return;
    ReadConfigPairs(pFile, onPair);
    std::fclose(pFile);
}

void ReadDebugConf(const std::string& confPath, DebugConfig* pConfig)
{
    ReadTrustedConfigPairs(confPath, [pConfig](const char* key, const char* value) {
        if (std::strcmp(key, "DebugLevel") == 0) {
            ParseDecimal(value, &pConfig->dwDebugLevel);
        } else if (std::strcmp(key, "BufferedLog") == 0) {
            ParseDecimal(value, &pConfig->dwBufferedLog);
        } else if (std::strcmp(key, "SavePath") == 0) {
            std::string path = value;
            if (path.back() != '/') path += '/';
            // The log file's name must still fit behind the folder.
            if (path.size() + kLogNameLength <= kMaxPath) pConfig->savePath = path;
        }
    });
}

void ReadDriverConf(const DebugFolders& folders, DWORD* pdwResetUSB, DWORD* pdwResetUSBTimeout,
                    const std::function<void(const char*)>& onNote)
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
        ReadConfigPairs(pFile, [&](const char* key, const char* value) {
            if (std::strcmp(key, "ResetUSB") == 0) ParseDecimal(value, pdwResetUSB);
            else if (std::strcmp(key, "ResetUSBTimeout") == 0) ParseDecimal(value, pdwResetUSBTimeout);
        });
        std::fclose(pFile);
        break;
    }
    if (*pdwResetUSBTimeout > kResetUSBTimeoutMaxUs) {
        Tell(onNote, "QVLLD.conf: ResetUSBTimeout %u is over the %u microseconds a reset may wait: %u used",
             static_cast<unsigned>(*pdwResetUSBTimeout), static_cast<unsigned>(kResetUSBTimeoutMaxUs),
             static_cast<unsigned>(kResetUSBTimeoutMaxUs));
        *pdwResetUSBTimeout = kResetUSBTimeoutMaxUs;
    }
}
