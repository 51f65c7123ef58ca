// Reads one key of the debug settings file through the trusted-file checks.
#include "imagelib/services/debug_conf_reader.h"


#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "pelvox/ascii_case.h"

namespace {

bool IsKey(std::string_view key, const char* keyName)
{
    return AsciiEqualNoCase(key, keyName);
}

// An optional '-' and decimal digits, within 32 signed bits; null when taken.
const char* SignedDecimalFlaw(std::string_view text, int32_t* value)
{
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    const uint64_t max = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
    uint64_t magnitude = 0;
    const ConfigNumberShape shape = ReadConfigDigits(text, 10, max, &magnitude);
    if (shape == ConfigNumberShape::NotANumber) return "not a decimal number, passed over";
    if (shape == ConfigNumberShape::TooLarge) return "outside -2147483648 to 2147483647, passed over";
    *value = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
    return nullptr;
}

// The shape ParseNumber takes; null when taken.
const char* NumberFlaw(std::string_view text, uint32_t* value)
{
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    uint64_t v = 0;
    const ConfigNumberShape shape = ReadConfigDigits(text, hex ? 16 : 10, UINT32_MAX, &v);
    if (shape == ConfigNumberShape::NotANumber) return "not a number, passed over";
    if (hex && text.size() > 8) return "more than 8 hexadecimal digits, passed over";
    if (!hex && text.size() > 10) return "more than 10 decimal digits, passed over";
    if (shape == ConfigNumberShape::TooLarge) return "over 4294967295, passed over";
    *value = uint32_t(v);
    return nullptr;
}

// The value of a whole line into pValue (cleared by the caller); the why of a value
// passed over, or null.
const char* TakeValue(std::string_view value, void* pValue, int32_t type, uint32_t length, int64_t* result)
{
    if (type == kDebugConfDecimal) {
        int32_t v = 0;
        const char* flaw = SignedDecimalFlaw(value, &v);
        std::memcpy(pValue, &v, sizeof v);
        return flaw;
    }
    if (type == kDebugConfNumber) {
        uint32_t v = 0;
        const char* flaw = NumberFlaw(value, &v);
        std::memcpy(pValue, &v, sizeof v);
        return flaw;
    }
    if (type == kDebugConfText) {
        // A value cut short is reported, not handed out as if whole.
        const size_t n = length ? std::min<size_t>(value.size(), length - 1) : 0;
        std::memcpy(pValue, value.data(), n);
        if (length && n == value.size()) return nullptr;
        *result = ERR_UNKNOWNFAIL;
        return "longer than the room given: cut and refused";
    }
    return nullptr;
}

}  // namespace

uint32_t ParseNumber(const char* text)
{
    uint32_t v = 0;
    if (text) NumberFlaw(text, &v);
    return v;
}

int64_t ReadDebugConfFrom(const char* path, const char* keyName, void* pValue, int32_t type,
                          uint32_t length, const ConfigNote& onNote)
{
    if (!keyName || !pValue) return ERR_NULLDESCRIPTOR;
    const bool text = type == kDebugConfText;
    std::memset(pValue, 0, text ? length : sizeof(int32_t));
    if (!path) return 0;
    const char* slash = std::strrchr(path, '/');
    const char* fileName = slash ? slash + 1 : path;
    const ConfigNote tell = onNote ? onNote : [](const char* note) {
        MDBG(kLogConfig, "", "", "[%s:%d] %s %s\n", VELTRO_HERE, note);
    };
    int64_t result = 0;
    bool found = false;
    // The first line of the key that is taken wins; one passed over lets a later one be.
    ReadTrustedConfigPairs(path, [&](const ConfigPair& pair) {
        if (found || !IsKey(pair.key, keyName)) return;
        const char* why = pair.flaw ? pair.flaw : TakeValue(pair.value, pValue, type, length, &result);
        if (why) TellConfigPair(tell, fileName, pair, why);
        found = !why || result != 0;
    });
    return result;
}

int64_t ReadDebugConf(const char* keyName, void* pValue, int32_t type, uint32_t length)
{
    return ReadDebugConfFrom(kDebugConfPath, keyName, pValue, type, length);
}
