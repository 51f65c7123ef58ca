// The line reader of every configuration file of the stack, and the line format the
// driver's QVLLD.conf and Debug.conf and the image library's reader of Debug.conf share:
// a key and a value a line, words ending at white space (Veltro.ini has lines of its own
// format, read by the same reader). A line or
// word that would have to be cut, or a value that is no number that fits, is passed
// over with a note naming what was written and why; it is never used cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// One line as written: its first word, its second (empty when it has none) and, when
// the line cannot be taken whole, why. A flawed line's value is only ever shown.
struct ConfigPair {
    std::string_view key;
    std::string_view value;
    const char* flaw;  // null for a line taken whole
};

// One line as read, without its '\n', and when it cannot be taken whole, why: longer than
// 1,023 bytes (only its start is in text; its rest is skipped, never read as a line of its
// own) or holding a NUL byte.
struct ConfigLine {
    std::string_view text;
    const char* flaw;  // null for a whole line
};

// Calls onLine for every line of the file until it answers false.
void ReadConfigLines(FILE* pFile, const std::function<bool(const ConfigLine&)>& onLine);

// Where the notes of a configuration file go (may be empty): one log line each.
using ConfigNote = std::function<void(const char*)>;

// Calls onPair for every line of the file holding a word. A line is flawed when it is
// longer than 1,023 bytes (its rest is skipped, never read as a line of its own), holds
// a NUL byte, has no second word, or its second word is longer than 255 characters.
void ReadConfigPairs(FILE* pFile, const std::function<void(const ConfigPair&)>& onPair);

// ReadConfigPairs over the trusted file at confPath (see OpenTrustedConfigFile); a
// missing, untrusted or refused file calls onPair never.
void ReadTrustedConfigPairs(const std::string& confPath, const std::function<void(const ConfigPair&)>& onPair);

enum class ConfigNumberShape { Fits, TooLarge, NotANumber };

// Digits alone in the base (10 or 16), leading zeros allowed, any number of them; *pValue
// is set when the number is at most max (itself at most 0xFFFFFFFF).
ConfigNumberShape ReadConfigDigits(std::string_view digits, unsigned base, uint64_t max, uint64_t* pValue);

// Tells onNote "<fileName>: <key> <value as written>: <why>", control bytes shown and a
// long word cut with its length.
void TellConfigPair(const ConfigNote& onNote, const char* fileName, const ConfigPair& pair, const char* why);
