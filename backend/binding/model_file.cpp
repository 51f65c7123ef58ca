// Model file lookup (see model_file.h).
#include "backend/binding/model_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/sanei/sanei_debug.h"
#include "build_settings.h"

namespace {

constexpr const char* kModelFileName = "DeviceList_pelvox.conf";

void CopyCut(char* dst, const char* begin, size_t len)
{
    if (len > kModelTextSize - 1)
        len = kModelTextSize - 1;
    std::memcpy(dst, begin, len);
    dst[len] = '\0';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const char* SkipBlanks(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

// Reads one hexadecimal id ("0x" optional) ending at a blank or the line end.
bool ReadHexId(const char** pp, unsigned* id)
{
    const char* p = SkipBlanks(*pp);
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long value = 0;
    while (std::isxdigit(static_cast<unsigned char>(*p))) {
        const int c = std::tolower(static_cast<unsigned char>(*p));
        value = value * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
        if (value > 0xFFFF)
            return false;
        ++p;
    }
    if (*p && !IsBlank(*p) && *p != '\r' && *p != '\n')
        return false;
    *id = static_cast<unsigned>(value);
    *pp = p;
    return true;
}

}  // namespace

bool ParseModelFileLine(const char* line, ModelFileLine* out)
{
    std::memset(out, 0, sizeof *out);
    const char* p = line;
    const char* nameBegin;
    size_t nameLen;
    if (*p == '"') {
        nameBegin = p + 1;
        const char* close = std::strchr(nameBegin, '"');
        if (!close)
            return false;
        nameLen = static_cast<size_t>(close - nameBegin);
        p = close + 1;
    } else if (std::isalnum(static_cast<unsigned char>(*p)) && static_cast<unsigned char>(*p) < 0x80) {
        nameBegin = p;
        while (*p && !IsBlank(*p) && *p != '\r' && *p != '\n')
            ++p;
        nameLen = static_cast<size_t>(p - nameBegin);
    } else {
        return false;
    }
    if (nameLen == 0 || std::memchr(nameBegin, '/', nameLen))
        return false;
    CopyCut(out->model, nameBegin, nameLen);

    if (!ReadHexId(&p, &out->vid) || !ReadHexId(&p, &out->pid))
        return false;

    p = SkipBlanks(p);
    size_t typeLen = std::strcspn(p, "\r\n");
    while (typeLen > 0 && IsBlank(p[typeLen - 1]))
        --typeLen;
    // A type in double quotes, like a quoted model name, is the text between them.
    if (typeLen >= 2 && p[0] == '"' && p[typeLen - 1] == '"') {
        ++p;
        typeLen -= 2;
    }
    CopyCut(out->type, p, typeLen);
    return true;
}

bool FindModelInFile(FILE* file, int vid, int pid, char* model, char* type)
{
    char* line = nullptr;
    size_t capacity = 0;
    bool found = false;
    while (!found && getline(&line, &capacity, file) != -1) {
        ModelFileLine parsed;
        if (!ParseModelFileLine(line, &parsed))
            continue;
        DBG(256, "%s, %.4X, %.4X, %s.\n", parsed.model, parsed.vid, parsed.pid, parsed.type);
        if (static_cast<int>(parsed.vid) == vid && static_cast<int>(parsed.pid) == pid) {
            std::strcpy(model, parsed.model);
            std::strcpy(type, parsed.type[0] ? parsed.type : "Scanner");
            found = true;
        }
    }
    std::free(line);
    return found;
}

namespace {

FILE* OpenModelFileIn(const std::string& folder)
{
    if (folder.empty())
        return nullptr;
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += kModelFileName;
    if (path.size() >= PATH_MAX)
        return nullptr;
    return std::fopen(path.c_str(), "r");
}

FILE* OpenModelFile()
{
    // Front ends set SANE_CONFIG_DIR to point every backend at another folder list.
    if (const char* dirs = std::getenv("SANE_CONFIG_DIR")) {
        const char* p = dirs;
        while (true) {
            const char* colon = std::strchr(p, ':');
            const std::string folder(p, colon ? static_cast<size_t>(colon - p) : std::strlen(p));
            if (FILE* f = OpenModelFileIn(folder))
                return f;
            if (!colon)
                break;
            p = colon + 1;
        }
    }
    if (FILE* f = OpenModelFileIn(PELVOX_CONF_DIR_1))
        return f;
    return OpenModelFileIn(PELVOX_CONF_DIR_2);
}

}  // namespace

int GetConnectedScannerName(char* pModelName, char* pScannerType, int nVid, int nPid)
{
    FILE* file = OpenModelFile();
    if (!file)
        return 0;
    const bool found = FindModelInFile(file, nVid, nPid, pModelName, pScannerType);
    std::fclose(file);
    return found ? 1 : 0;
}
