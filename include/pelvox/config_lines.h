// The line reader of every configuration file of the stack, and the line format the
// driver's QVLLD.conf and Debug.conf and the image library's reader of Debug.conf share:
// a key and a value a line, the key a word ending at white space, the value one word,
// but for SavePath (a folder, whose name may hold blanks) whose value is the rest of the
// line (Veltro.ini has lines of its own format, read by the same reader). A line or
// value that would have to be cut, a one-word value with words after it, or a value that
// is no number that fits, is passed over with a note naming what was written and why; it
// is never used cut.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// One line as written: its key, its value (empty when it has none; with words after a
// one-word value, all of them) and, when the line cannot be taken whole, why. A flawed
// line's value is only ever shown.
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
// a NUL byte, has no value, holds words after a one-word value, or its value is longer
// than 255 characters. SavePath's value (key case ignored) is the rest of the line,
// blanks at its ends left out.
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
