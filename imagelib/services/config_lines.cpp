// Line reader and value checks of the key-and-value configuration files.
#include "pelvox/config_lines.h"

#include "pelvox/ascii_case.h"
#include "pelvox/trusted_file.h"

namespace {

const size_t kMaxWord = 255;
const size_t kMaxLine = 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next word of *pRest (a NUL is part of a word), empty at the end; moves past it.
std::string_view NextWord(std::string_view* pRest)
{
    std::string_view& rest = *pRest;
    size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// rest without the blanks at its ends.
std::string_view Trimmed(std::string_view rest)
{
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
    return rest;
}

// A folder may hold blanks in its name: its value is the rest of the line.
bool TakesTheRestOfTheLine(std::string_view key) { return AsciiEqualNoCase(key, "SavePath"); }

struct LineShape {
    size_t length;  // bytes kept in the line
    bool blCut;     // more bytes followed, skipped
    bool blNul;     // a NUL byte among those kept
};

// Reads the next line into line, cut at kMaxLine - 1 bytes with the rest of it skipped;
// false at the end of the file.
bool ReadLine(FILE* pFile, char (&line)[kMaxLine], LineShape* pShape)
{
    LineShape shape{0, false, false};
    int c;
    while ((c = std::getc(pFile)) != EOF && c != '\n') {
        if (shape.length == kMaxLine - 1) {
            shape.blCut = true;
            continue;
        }
        shape.blNul = shape.blNul || c == '\0';
        line[shape.length++] = static_cast<char>(c);
    }
    *pShape = shape;
    return c != EOF || shape.length > 0 || shape.blCut;
}

const char* LineFlaw(const LineShape& shape)
{
    if (shape.blCut) return "a line over 1023 bytes, passed over";
    if (shape.blNul) return "a NUL byte in the line, passed over";
    return nullptr;
}

const char* PairFlaw(const ConfigLine& line, std::string_view value)
{
    if (line.flaw) return line.flaw;
    if (value.empty()) return "no value, passed over";
    if (value.size() > kMaxWord) return "a value over 255 characters, passed over";
    return nullptr;
}

// A word as the log shows it: control bytes visible, a long one cut with its length.
std::string Shown(std::string_view word)
{
    const size_t kShownMax = 40;
    std::string text;
    for (size_t i = 0; i < word.size() && i < kShownMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c == 0) text += "\\0";
        else if (c < 0x20 || c == 0x7F) text += '?';
        else text += static_cast<char>(c);
    }
    if (word.size() > kShownMax) text += "... (" + std::to_string(word.size()) + " characters)";
    return text;
}

unsigned DigitValue(char c)
{
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
    return 16;
}

}  // namespace

void ReadConfigLines(FILE* pFile, const std::function<bool(const ConfigLine&)>& onLine)
{
    char line[kMaxLine];
    LineShape shape;
    while (ReadLine(pFile, line, &shape))
        if (!onLine(ConfigLine{std::string_view(line, shape.length), LineFlaw(shape)})) return;
}

void ReadConfigPairs(FILE* pFile, const std::function<void(const ConfigPair&)>& onPair)
{
    ReadConfigLines(pFile, [&onPair](const ConfigLine& line) {
        std::string_view rest = line.text;
        ConfigPair pair{NextWord(&rest), {}, nullptr};
        if (pair.key.empty()) return true;
        const std::string_view written = Trimmed(rest);
        const bool blRestOfLine = TakesTheRestOfTheLine(pair.key);
        pair.value = blRestOfLine ? written : NextWord(&rest);
        pair.flaw = PairFlaw(line, pair.value);
        // A word after a one-word value is never dropped unseen: the line is passed over.
        if (!pair.flaw && !blRestOfLine && !Trimmed(rest).empty()) {
            pair.value = written;
            pair.flaw = "words after the value, passed over";
        }
        onPair(pair);
        return true;
    });
}

void ReadTrustedConfigPairs(const std::string& confPath, const std::function<void(const ConfigPair&)>& onPair)
{
    FILE* pFile = OpenTrustedConfigFile(confPath);
    if (!pFile) return;
    ReadConfigPairs(pFile, onPair);
    std::fclose(pFile);
}

ConfigNumberShape ReadConfigDigits(std::string_view digits, unsigned base, uint64_t max, uint64_t* pValue)
{
    if (digits.empty()) return ConfigNumberShape::NotANumber;
    uint64_t value = 0;
    bool blTooLarge = false;
    for (char c : digits) {
        const unsigned digit = DigitValue(c);
        if (digit >= base) return ConfigNumberShape::NotANumber;
        // Once over max the number only grows: the rest is only checked for digits.
        if (!blTooLarge) value = value * base + digit;
        blTooLarge = blTooLarge || value > max;
    }
    if (blTooLarge) return ConfigNumberShape::TooLarge;
    *pValue = value;
    return ConfigNumberShape::Fits;
}

void TellConfigPair(const ConfigNote& onNote, const char* fileName, const ConfigPair& pair, const char* why)
{
    if (!onNote) return;
    const std::string note = std::string(fileName) + ": " + Shown(pair.key) + (pair.value.empty() ? "" : " ") +
                             Shown(pair.value) + ": " + why;
    onNote(note.c_str());
}
