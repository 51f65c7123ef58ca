// Reader of Veltro.ini: no comments and no trimming; a key matches a line that begins
// with it (letters compared without case) and holds a '=' after its first character;
// the value is everything after the line's last '='. Lines end in LF or CR LF and are
// read by the configuration files' one line reader: a line it cannot take whole, or a
// text value longer than the caller's buffer, is passed over with a log line, never
// used cut.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"
#include "pelvox/ascii_case.h"
#include "pelvox/config_file.h"
#include "pelvox/config_lines.h"

namespace {

bool BeginsWithNoCase(std::string_view text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && AsciiEqualNoCase(text.substr(0, n), prefix);
}

bool IsHeader(std::string_view line)
{
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

void TellPassedOver(const char* keyName, std::string_view line, const char* why)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s Veltro.ini: %s: %.40s%s: %s\n", VELTRO_HERE, keyName,
         std::string(line.substr(0, 40)).c_str(), line.size() > 40 ? "..." : "", why);
}

// Sign from '-' and '+' anywhere before the first digit, then the decimal number there.
bool ParseIniInteger(const char* value, int32_t& out)
{
    int64_t sign = 1;
    for (; *value; ++value) {
        if (*value == '-') sign = -1;
        else if (*value == '+') sign = 1;
        else if (*value >= '0' && *value <= '9') break;
    }
    if (!*value) return false;
    int64_t number = 0;
    for (; *value >= '0' && *value <= '9'; ++value)
        if (number <= INT32_MAX) number = number * 10 + (*value - '0');
    number *= sign;
    out = int32_t(number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : number);
    return true;
}

// Takes the value of a key line; false passes the line over (a text longer than limit
// with a log line).
bool TakeValue(const char* keyName, std::string_view line, std::string_view value, void* pValue, int32_t* pLen,
               int32_t limit, char cType)
{
    if (cType == 'i') {
        int32_t number = 0;
        if (!ParseIniInteger(std::string(value).c_str(), number)) return false;
        std::memcpy(pValue, &number, sizeof(number));
        *pLen = 4;
        return true;
    }
    if (value.empty() || limit <= 0) return false;
    if (value.size() > size_t(limit)) {
        TellPassedOver(keyName, line, "a value over the length it may have, passed over");
        return false;
    }
    std::memcpy(pValue, value.data(), value.size());
    static_cast<char*>(pValue)[value.size()] = '\0';
    *pLen = int32_t(value.size());
    return true;
}

bool SearchFile(FILE* file, const char* sectionName, const char* keyName, void* pValue,
                int32_t* pLen, char cType)
{
    const int32_t limit = *pLen;
    const bool anySection = !sectionName || !sectionName[0];
    bool inSection = anySection;
    bool found = false;
    ReadConfigLines(file, [&](const ConfigLine& whole) {
        // A file written on another system ends its lines in "\r\n".
        std::string_view line = whole.text;
        if (!whole.flaw && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!whole.flaw && IsHeader(line)) {
            inSection = anySection || BeginsWithNoCase(line.substr(1), sectionName);
            return true;
        }
        if (!inSection || line.find('=', line.empty() ? 0 : 1) == std::string_view::npos ||
            !BeginsWithNoCase(line, keyName))
            return true;
        if (whole.flaw) {
            TellPassedOver(keyName, line, whole.flaw);
            return true;
        }
        found = TakeValue(keyName, line, line.substr(line.rfind('=') + 1), pValue, pLen, limit, cType);
        return !found;
    });
    return found;
}

}  // namespace

int64_t ReadIniFile(const char* fileName, const char* sectionName, const char* keyName,
                    void* pValue, int32_t* pLen, char cType)
{
    MDBG(kLogConfig, "", "", "[%s:%d] %s In: fileName=%s\n", VELTRO_HERE, fileName ? fileName : "");
    MDBG(kLogConfig, "", "", "[%s:%d] %s In: sectionName=%s, keyName=%s, cType=%c\n", VELTRO_HERE,
         sectionName ? sectionName : "", keyName ? keyName : "", cType ? cType : ' ');
    int64_t out = ERR_NODATA;
    if (!pValue || !keyName || !pLen || (cType != 'i' && cType != 's') || !fileName) {
        out = SS_BITSUNSUPPORTED;
        MDBG(kLogExport, "", "", "[%s:%d] %s Wrong input argv, Out=%d.\n", VELTRO_HERE, int(out));
        return out;
    }
    char dir[kIniTextMax + 1];
    if (GetLibraryDirectory(sizeof(dir), dir) == 0) {
        out = SS_ILLEGALDATA;
        MDBG(kLogConfig, "", "", "[%s:%d] %s Open INI file failed and can't get current path! Out=%d.\n",
             VELTRO_HERE, int(out));
        return out;
    }
    size_t len = std::strlen(dir);
    bool slash = dir[len - 1] != '/' && dir[len - 1] != '\\';
    char path[kDebugPathMax];
    int n = std::snprintf(path, sizeof(path), "%s%s%s", dir, slash ? "/" : "", fileName);
    // Read again for each key: a FIFO or device in its place must not block or flood.
    ConfigFileOutcome outcome = ConfigFileOutcome::Missing;
    FILE* file = (n > 0 && n < int(sizeof(path))) ? OpenConfigFile(path, kConfigFileMaxBytes, &outcome, nullptr)
                                                  : nullptr;
    if (!file) {
        out = SS_ILLEGALDATA;
        MDBG(kLogConfig, "", "", "[%s:%d] %s Open INI file failed (%s)! Out=%d, Path=%s.\n", VELTRO_HERE,
             ConfigFileOutcomeText(outcome), int(out), path);
        return out;
    }
    bool found = SearchFile(file, sectionName, keyName, pValue, pLen, cType);
    std::fclose(file);
    if (found) out = 0;
    MDBG(kLogConfig, "", "", "[%s:%d] %s Out: lOut=%d, nDoGetKey=%d\n", VELTRO_HERE, int(out),
         found ? 1 : 0);
    return out;
}

int64_t ReadScannerSettings(const char* strFileName, const char* strPIDVID,
                            const char* strKeyName, void* pValue, int32_t* pLen, char cType)
{
    MDBG(kLogSettings, "", "", "[%s:%d] %s In: strFileName=%s\n", VELTRO_HERE,
         strFileName ? strFileName : "");
    MDBG(kLogSettings, "", "", "[%s:%d] %s In: strPIDVID=%s, strKeyName=%s, cType=%c\n", VELTRO_HERE,
         strPIDVID ? strPIDVID : "", strKeyName ? strKeyName : "", cType ? cType : ' ');
    if (!pValue || !strKeyName || !pLen) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Wrong input argv, Out=%d.\n", VELTRO_HERE,
             int(SS_ILLEGALINPUTBUFFER));
        return SS_ILLEGALINPUTBUFFER;
    }
    const int32_t limit = *pLen;
    int64_t out = ERR_NODATA;
    const bool hasModel = strPIDVID && strPIDVID[0];
    if (hasModel) {
        char series[kIniTextMax + 1] = "";
        int32_t seriesLen = kIniTextMax;
        if (ReadIniFile(strFileName, strPIDVID, "ModelSeries", series, &seriesLen, 's') == 0 &&
            series[0]) {
            out = ReadIniFile(strFileName, series, strKeyName, pValue, pLen, cType);
        }
        if (out != 0) {
            *pLen = limit;
            out = ReadIniFile(strFileName, strPIDVID, strKeyName, pValue, pLen, cType);
        }
    }
    if (out != 0) {
        *pLen = limit;
        out = ReadIniFile(strFileName, kVeltroSection, strKeyName, pValue, pLen, cType);
    }
    MDBG(kLogSettings, "", "", "[%s:%d] %s Out: lOut=%d, nDoGetKey=%d\n", VELTRO_HERE, int(out),
         out == 0 ? 1 : 0);
    return out;
}

ModelName ModelNameOf(const char (&model)[24])
{
    ModelName name{};
    std::memcpy(name.text, model, sizeof(model));
    name.text[sizeof(model)] = '\0';
    return name;
}
