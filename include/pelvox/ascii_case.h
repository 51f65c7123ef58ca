// Case rules for the texts the stack compares and parses (option values, keys of its
// configuration files, names): ASCII letters only, the same in every locale. The C
// library's strcasecmp and toupper follow the front end's locale, under which 'I' and
// 'i' may not be one letter.
#pragma once

#include <cstddef>
#include <string_view>

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline bool IsAsciiAlnum(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// As strncasecmp(a, b, n) in the C locale: compares up to n bytes, stops after a NUL.
inline int AsciiCompareNoCase(const char* a, const char* b, size_t n = size_t(-1))
{
    for (size_t i = 0; i < n; ++i) {
        const int d = (unsigned char)AsciiLower(a[i]) - (unsigned char)AsciiLower(b[i]);
        if (d != 0 || a[i] == '\0') return d;
    }
    return 0;
}

inline bool AsciiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}
