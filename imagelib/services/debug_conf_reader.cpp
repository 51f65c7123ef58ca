// Reads one key of the debug settings file through the trusted-file checks.
#include "imagelib/services/debug_conf_reader.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagelib/services/result_codes.h"
#include "pelvox/trusted_file.h"

namespace {

constexpr size_t kLineRoom = 1024;  // lines of up to 1023 characters

bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first two words of a line; false when it has fewer.
bool SplitKeyValue(const char* line, std::string* key, std::string* value)
{
    const char* p = line;
    std::string* words[2] = {key, value};
    for (std::string* word : words) {
        while (*p && IsWordBreak(*p)) ++p;
        const char* start = p;
        while (*p && !IsWordBreak(*p)) ++p;
        if (p == start) return false;
        word->assign(start, size_t(p - start));
    }
    return true;
}

// The value of the first line whose key matches; false when none does.
bool FindValue(FILE* file, const char* keyName, std::string* value)
{
    char line[kLineRoom];
    std::string key;
    while (std::fgets(line, sizeof line, file)) {
        if (SplitKeyValue(line, &key, value) && strcasecmp(key.c_str(), keyName) == 0) return true;
    }
    return false;
}

int32_t DecimalValue(const std::string& text)
{
    errno = 0;
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

uint32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9') return uint32_t(c - '0');
    if (c >= 'a' && c <= 'f') return uint32_t(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return uint32_t(c - 'A' + 10);
    return 16;
}

}  // namespace

uint32_t ParseNumber(const char* text)
{
    if (!text || !*text) return 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    const size_t count = std::strlen(digits);
    const uint64_t base = hex ? 16 : 10;
    if (count == 0 || count > (hex ? 8u : 10u)) return 0;
    uint64_t v = 0;
    for (const char* p = digits; *p; ++p) {
        uint32_t d = HexDigit(*p);
        if (d >= base) return 0;
        v = v * base + d;
    }
    return v > UINT32_MAX ? 0 : uint32_t(v);
}

int64_t ReadDebugConfFrom(const char* path, const char* keyName, void* pValue, int32_t type,
                          uint32_t length)
{
    if (!keyName || !pValue) return ERR_NULLDESCRIPTOR;
    const bool text = type == kDebugConfText;
    std::memset(pValue, 0, text ? length : sizeof(int32_t));
    FILE* file = path ? OpenTrustedConfigFile(path) : nullptr;
    if (!file) return 0;
    std::string value;
    const bool found = FindValue(file, keyName, &value);
    std::fclose(file);
    if (!found) return 0;
    if (type == kDebugConfDecimal) {
        int32_t v = DecimalValue(value);
        std::memcpy(pValue, &v, sizeof v);
    } else if (type == kDebugConfNumber) {
        uint32_t v = ParseNumber(value.c_str());
        std::memcpy(pValue, &v, sizeof v);
    } else if (text) {
        // A value cut short is reported, not handed out as if whole.
        if (length == 0) return ERR_UNKNOWNFAIL;
        size_t n = std::min<size_t>(value.size(), length - 1);
        std::memcpy(pValue, value.data(), n);
        if (value.size() > n) return ERR_UNKNOWNFAIL;
    }
    return 0;
}

int64_t ReadDebugConf(const char* keyName, void* pValue, int32_t type, uint32_t length)
{
    return ReadDebugConfFrom(kDebugConfPath, keyName, pValue, type, length);
}
