// Model file lines and the look-up in an open file (see model_file.h).
#include "backend/binding/model_file.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend/sanei/sanei_debug.h"
#include "pelvox/ascii_case.h"

namespace {

// Copies at most kModelTextSize - 1 characters; true when the text was cut.
bool CopyCut(char* dst, const char* begin, size_t len)
{
    const bool cut = len > kModelTextSize - 1;
    if (cut)
        len = kModelTextSize - 1;
    // `begin` points into the line and has no terminator of its own at `len`, hence the counted
    // copy. A text of 130 characters keeps its first 127, and the terminator goes into the last
    // byte of the buffer.
    std::memcpy(dst, begin, len);
    dst[len] = '\0';
    return cut;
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
    // The caller's cursor and id change only on success; a refused id leaves both as they were.
    const char* p = SkipBlanks(*pp);
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        p += 2;
    if (!std::isxdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long value = 0;
    while (std::isxdigit(static_cast<unsigned char>(*p))) {
        const int c = static_cast<unsigned char>(AsciiLower(*p));
        value = value * 16 + static_cast<unsigned long>(std::isdigit(c) ? c - '0' : c - 'a' + 10);
        // Checked after each digit, so the value cannot overflow however long the digits run. FE11
        // grows 15, 254, 4065, 65041 and passes; 1FE11 reaches 130577 at its fifth digit and is
        // refused, while leading zeros do no harm.
        if (value > 0xFFFF)
            return false;
        ++p;
    }
    // A number that runs into other text, such as 0A01h, is refused whole instead of being taken
    // as 0A01.
    if (*p && !IsBlank(*p) && *p != '\r' && *p != '\n')
        return false;
    *id = static_cast<unsigned>(value);
    *pp = p;
    return true;
}

}  // namespace

bool ParseModelFileLine(const char* line, ModelFileLine* out)
{
    // Clears `malformed` too: false with it still null tells FindModelInFile that the line is
    // merely skipped and needs no log entry.
    std::memset(out, 0, sizeof *out);
    const char* p = line;
    const char* nameBegin;
    size_t nameLen;
    if (*p == '"') {
        nameBegin = p + 1;
        const char* close = std::strchr(nameBegin, '"');
        if (!close) {
            out->malformed = "the model name's closing quote is missing";
            return false;
        }
        nameLen = static_cast<size_t>(close - nameBegin);
        p = close + 1;
    } else if (IsAsciiAlnum(static_cast<unsigned char>(*p))) {
        nameBegin = p;
        // An unquoted name ends at its first blank, so a name with blanks needs the quotes;
        // otherwise its second word is read as the vendor id.
        while (*p && !IsBlank(*p) && *p != '\r' && *p != '\n')
            ++p;
        nameLen = static_cast<size_t>(p - nameBegin);
    } else {
        return false;
    }
    if (nameLen == 0) {
        out->malformed = "the model name is empty";
        return false;
    }
    // Only the name's own length is searched, as a '/' in the type text does no harm.
    if (std::memchr(nameBegin, '/', nameLen)) {
        out->malformed = "the model name holds a '/'";
        return false;
    }
    out->modelCut = CopyCut(out->model, nameBegin, nameLen);

    if (!ReadHexId(&p, &out->vid)) {
        out->malformed = "no 16-bit hexadecimal vendor id after the model name";
        return false;
    }
    if (!ReadHexId(&p, &out->pid)) {
        out->malformed = "no 16-bit hexadecimal product id after the vendor id";
        return false;
    }

    p = SkipBlanks(p);
    // The line end goes first, then the blanks before it, so that a closing quote becomes the last
    // character for the test below.
    size_t typeLen = std::strcspn(p, "\r\n");
    while (typeLen > 0 && IsBlank(p[typeLen - 1]))
        --typeLen;
    // A type in double quotes, like a quoted model name, is the text between them.
    if (typeLen >= 2 && p[0] == '"' && p[typeLen - 1] == '"') {
        ++p;
        typeLen -= 2;
    }
    out->typeCut = CopyCut(out->type, p, typeLen);
    return true;
}

ModelLookup FindModelInFile(FILE* file, int vid, int pid, char* model, char* type)
{
    // getline allocates this buffer and enlarges it as needed; one buffer serves all lines and is
    // freed once after the loop.
    char* line = nullptr;
    size_t capacity = 0;
    ModelLookup result = ModelLookup::NotListed;
    for (unsigned number = 1; result == ModelLookup::NotListed; ++number) {
        // Cleared before each read so that a failure that sets no errno leaves 0, which
        // LookUpModel reports as SANE_STATUS_IO_ERROR.
        errno = 0;
        if (getline(&line, &capacity, file) == -1) {
            // getline gives -1 for a line it had no memory for as well: only the end
            // flag says the file was read to its end.
            if (!std::feof(file))
                result = ModelLookup::ReadFailed;
            break;
        }
        ModelFileLine parsed;
        if (!ParseModelFileLine(line, &parsed)) {
            if (parsed.malformed)
                DBG(256, "model file line %u skipped: %s\n", number, parsed.malformed);
            continue;
        }
        if (parsed.modelCut || parsed.typeCut)
            DBG(256, "model file line %u: %s cut to %d characters\n", number,
                parsed.modelCut ? "model name" : "type", kModelTextSize - 1);
        DBG(256, "%s, %.4X, %.4X, %s.\n", parsed.model, parsed.vid, parsed.pid, parsed.type);
        if (static_cast<int>(parsed.vid) == vid && static_cast<int>(parsed.pid) == pid) {
            // Fits without a check: the parser has cut both texts to 127 characters, and the
            // caller's buffers hold kModelTextSize.
            std::strcpy(model, parsed.model);
            std::strcpy(type, parsed.type[0] ? parsed.type : "Scanner");
            result = ModelLookup::Found;
        }
    }
    // LookUpModel reads errno after a failed read, and free may change it.
    const int error = errno;
    std::free(line);
    errno = error;
    return result;
}
