// Finds the directory of the loaded library by reading /proc/self/maps for the
// executable mapping that holds this function's code. Kept for the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagelib/services/configuration.h"

namespace {

constexpr size_t kDirectoryMax = 4096;

struct KeptDirectory {
    char text[kDirectoryMax] = "";
};

KeptDirectory& Kept()
{
    static KeptDirectory kept;
    return kept;
}

// The directory of the maps line whose range holds address, with a trailing '/'.
bool DirectoryOfMapsLine(const char* line, uintptr_t address, char* out, size_t outSize)
{
    if (!std::strstr(line, " r-xp ")) return false;
    const char* first = std::strchr(line, '/');
    if (!first) return false;
    char* end = nullptr;
    unsigned long long start = std::strtoull(line, &end, 16);
    if (!end || *end != '-') return false;
    unsigned long long stop = std::strtoull(end + 1, nullptr, 16);
    if (address < start || address >= stop) return false;
    const char* last = std::strrchr(first, '/');
    size_t len = size_t(last - first) + 1;
    if (len >= outSize) return false;
    std::memcpy(out, first, len);
    out[len] = '\0';
    return true;
}

bool FindOwnDirectory(char* out, size_t outSize)
{
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    auto address = reinterpret_cast<uintptr_t>(&GetLibraryDirectory);
    char* line = nullptr;
    size_t capacity = 0;
    bool found = false;
    while (!found && getline(&line, &capacity, maps) > 0) {
        line[std::strcspn(line, "\n")] = '\0';
        found = DirectoryOfMapsLine(line, address, out, outSize);
    }
    std::free(line);
    std::fclose(maps);
    return found;
}

}  // namespace

void OverrideLibraryDirectory(const char* directory)
{
    KeptDirectory& k = Kept();
    k.text[0] = '\0';
    if (!directory) return;
    size_t len = std::strlen(directory);
    bool slash = len > 0 && directory[len - 1] != '/';
    if (len + slash >= sizeof(k.text)) return;
    std::snprintf(k.text, sizeof(k.text), "%s%s", directory, slash ? "/" : "");
}

uint32_t GetLibraryDirectory(uint32_t n, char* buffer)
{
    if (n == 0 || !buffer) return 0;
    KeptDirectory& k = Kept();
    if (k.text[0] == '\0' && !FindOwnDirectory(k.text, sizeof(k.text))) {
        k.text[0] = '\0';
        buffer[0] = '\0';
        return 0;
    }
    size_t len = std::strlen(k.text);
    // A cut directory would name another folder; refuse rather than truncate.
    if (len >= n) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, k.text, len + 1);
    return uint32_t(len);
}
