// Text log lines in the debug directory, plain and wide.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "imagelib/services/debug_paths.h"
#include "pelvox/trusted_file.h"
#include "imagelib/toolkit/debug_output.h"
#include "imagelib/toolkit/text_conversion.h"

namespace {

// Appends the line to the named file of the debug directory; -15 when it cannot be opened.
int32_t AppendLine(const char* file, const char* line)
{
    char path[kDebugPathMax];
    if (!file || !BuildDebugFilePath(path, file, true)) return ZR_ERR_FILE;
    // The file is opened and closed for each line, so no stream stays open between calls.
    FILE* stream = OpenTrustedStream(path, false);
    if (!stream) return ZR_ERR_FILE;
    // The line is already formatted; fputs writes it as it stands, without reading percent signs
    // again.
    std::fputs(line, stream);
    std::fclose(stream);
    return ZR_SUCCESS;
}

// Builds prefix, message and newline in one fixed buffer, then appends it to the file in a single
// write. The prefix is the tag in brackets followed by a blank; a null tag counts as empty.
int32_t WriteFormatted(const char* file, const char* tag, int32_t prefix, bool newline,
                       const char* format, va_list ap)
{
    char line[kDebugPathMax] = {};
    int used = prefix ? std::snprintf(line, sizeof(line), "[%s_y] ", tag ? tag : "") : 0;
    // snprintf returns the length it wanted, not what it stored, so after a cut prefix the stored
    // text is measured instead.
    if (used < 0 || used >= int(sizeof(line))) used = int(std::strlen(line));
    // Room is kept for the newline; a longer message is cut.
    const size_t room = sizeof(line) - size_t(used) - (newline ? 1 : 0);
    if (room > 1) std::vsnprintf(line + used, room, format, ap);
    if (newline) std::strcat(line, "\n");
    return AppendLine(file, line);
}

// A wide text as UTF-8.
int32_t ToUtf8(const wchar_t* text, char* out, size_t room)
{
    // The length is given in bytes, not characters, and leaves out the terminator.
    return zrConvertText("UTF-8", "WCHAR_T", text, text ? std::wcslen(text) * sizeof(wchar_t) : 0, out, room);
}

// The wide counterpart of WriteFormatted: it formats in wide characters, then converts both file
// name and line to UTF-8. A failed conversion is returned and nothing is written.
int32_t WriteFormattedW(const wchar_t* file, const wchar_t* tag, int32_t prefix, bool newline,
                        const wchar_t* format, va_list ap)
{
    wchar_t line[kDebugPathMax] = {};
    size_t used = 0;
    if (prefix) {
        std::swprintf(line, kDebugPathMax, L"[%ls_y] ", tag ? tag : L"");
        // swprintf reports a negative value instead of the wanted length when the text does not
        // fit, so the prefix is measured rather than taken from the result.
        used = std::wcslen(line);
    }
    const size_t room = kDebugPathMax - used - (newline ? 1 : 0);
    // On a negative result the text is ended two places before the end of the buffer, which leaves
    // room for a newline and its terminator.
    if (room > 1 && std::vswprintf(line + used, room, format, ap) < 0) line[kDebugPathMax - 2] = 0;
    if (newline) std::wcscat(line, L"\n");
    // UTF-8 needs at most 4 bytes per character, hence the factor for the line.
    char fileName[kDebugPathMax], text[kDebugPathMax * 4];
    int32_t r = ToUtf8(file, fileName, sizeof(fileName));
    if (r == ZR_SUCCESS) r = ToUtf8(line, text, sizeof(text));
    return r == ZR_SUCCESS ? AppendLine(fileName, text) : r;
}

}  // namespace

// Runs the call with the variable arguments after `last` as ap.
#define ZR_WITH_ARGS(last, call)     \
    va_list ap;                      \
    va_start(ap, last);              \
    const int32_t result = call;     \
    va_end(ap);                      \
    return result

int32_t zrLogWrite(const char* file, const char* tag, int32_t prefix, const char* format, ...)
{
    // The macro declares variables and returns, so it has to be the whole body; it keeps the
    // result in a local so that va_end runs before the return.
    ZR_WITH_ARGS(format, WriteFormatted(file, tag, prefix, false, format, ap));
}

int32_t zrLogWriteLine(const char* file, const char* tag, int32_t prefix, const char* format, ...)
{
    ZR_WITH_ARGS(format, WriteFormatted(file, tag, prefix, true, format, ap));
}

int32_t zrLogWriteW(const wchar_t* file, const wchar_t* tag, int32_t prefix, const wchar_t* format, ...)
{
    ZR_WITH_ARGS(format, WriteFormattedW(file, tag, prefix, false, format, ap));
}

int32_t zrLogWriteLineW(const wchar_t* file, const wchar_t* tag, int32_t prefix, const wchar_t* format, ...)
{
    ZR_WITH_ARGS(format, WriteFormattedW(file, tag, prefix, true, format, ap));
}
