// Vendor names from usb.ids (see usb_ids.h).
#include "backend/binding/usb_ids.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kLineLimit = 254;
constexpr size_t kNameColumn = 6;

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool IsVendorLineStart(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Needs a size of at least 1, since size - 1 would wrap round for 0; FindVendorInUsbIds returns
// early in that case.
void CopyFitting(char* buffer, size_t size, const char* text, size_t len)
{
    if (len > size - 1)
        len = size - 1;
    std::memcpy(buffer, text, len);
    buffer[len] = '\0';
}

}  // namespace

bool FindVendorInUsbIds(FILE* file, int nVid, char* buffer, size_t size)
{
    if (size == 0)
        return false;
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t read;
    bool matched = false;
    // Lines are read whole, so the tail of a long line is never taken for a new line.
    while ((read = getline(&line, &capacity, file)) != -1) {
        size_t len = static_cast<size_t>(read);
        if (len > kLineLimit)
            len = kLineLimit;
        // Within the buffer, since getline leaves room for a terminator after the bytes it read.
        line[len] = '\0';
        len = std::strcspn(line, "\r\n");
        // Skips comments, blank lines and the tab-indented device lines, and lines too short to
        // hold a name.
        if (len <= kNameColumn || !IsVendorLineStart(line[0]))
            continue;
        int id = 0;
        // For "fe11" the id grows 15, 254, 4065, 65041, which is 0xFE11.
        for (size_t i = 0; i < 4; ++i)
            id = id * 16 + HexValue(line[i]);
        if (id != nVid)
            continue;
        CopyFitting(buffer, size, line + kNameColumn, len - kNameColumn);
        matched = true;
    }
    // getline may move the buffer as it grows, so it is freed once, after the last read.
    std::free(line);
    return matched;
}
