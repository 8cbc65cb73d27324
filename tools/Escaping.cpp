#include "tools/Escaping.h"

#include <cstdio>
#include <string_view>

namespace {

// The length of the UTF-8 sequence at the start of text and its code point, or 0 when it is none
// (a stray continuation byte, a cut-off sequence, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

// Characters a terminal does not show as themselves: controls, and the invisible ones that move or
// reorder the text around them (line separators, bidirectional marks and overrides).
bool IsOdd(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The length of the printable character at the start of text, or 0 when its first byte is odd (then
// that byte alone is to be escaped; the rest of a sequence is looked at afresh).
std::size_t PrintableLength(std::string_view text)
{
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, c);
    return length != 0 && !IsOdd(c) ? length : 0;
}

bool IsCombining(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200D;
}

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string Hex(unsigned char byte)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    return buffer;
}

std::string Octal(unsigned char byte)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\%03o", byte);
    return buffer;
}

bool IsBare(const std::string& word)
{
    return !word.empty() && word.find_first_not_of(
                                "abcdefghijklmnopqrstuvwxyz"
                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                "0123456789_-+./=:,@%") == std::string::npos;
}

// The quoted form of a word; marker, when given, goes inside the last printf, after the word's bytes.
std::string Quoted(const std::string& word, const std::string& marker)
{
    std::string quoted;
    std::string_view rest(word);
    while (!rest.empty()) {
        if (PrintableLength(rest) != 0) {
            quoted += '\'';
            while (!rest.empty()) {
                const std::size_t length = PrintableLength(rest);
                if (length == 0)
                    break;
                if (rest.front() == '\'')
                    quoted += "'\\''";
                else
                    quoted.append(rest.substr(0, length));
                rest.remove_prefix(length);
            }
            quoted += '\'';
        } else {
            quoted += "\"$(printf '";
            bool newlineLast = false;
            while (!rest.empty() && PrintableLength(rest) == 0) {
                newlineLast = rest.front() == '\n';
                quoted += Octal(static_cast<unsigned char>(rest.front()));
                rest.remove_prefix(1);
            }
            // The shell drops the newlines a command substitution ends with, wherever it stands in
            // the word: the character after them is written by the same printf.
            if (newlineLast && !rest.empty()) {
                const std::size_t length = PrintableLength(rest);
                for (std::size_t i = 0; i < length; ++i)
                    quoted += Octal(static_cast<unsigned char>(rest[i]));
                rest.remove_prefix(length);
            }
            if (rest.empty())
                quoted += marker;
            quoted += "')\"";
        }
    }
    // "''" is the empty word; around a word that has printable parts it says nothing.
    const std::string empty = "''";
    if (quoted.size() > empty.size() && quoted.compare(0, 2, empty) == 0)
        quoted.erase(0, 2);
    return quoted.empty() ? empty : quoted;
}

}  // namespace

std::string ShownName(const std::string& name)
{
    std::string shown;
    std::string_view rest(name);
    while (!rest.empty()) {
        const std::size_t length = PrintableLength(rest);
        if (rest.front() == '\\')
            shown += "\\\\";
        else if (rest.front() == '\n')
            shown += "\\n";
        else if (rest.front() == '\t')
            shown += "\\t";
        else if (length == 0)
            shown += Hex(static_cast<unsigned char>(rest.front()));
        else
            shown.append(rest.substr(0, length));
        rest.remove_prefix(length == 0 ? 1 : length);
    }
    return shown;
}

std::size_t DisplayWidth(const std::string& text)
{
    std::size_t width = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(rest, c);
        if (length == 0) {
            ++width;
            rest.remove_prefix(1);
            continue;
        }
        width += IsCombining(c) ? 0 : IsWide(c) ? 2 : 1;
        rest.remove_prefix(length);
    }
    return width;
}

std::string ShellWord(const std::string& word) { return IsBare(word) ? word : Quoted(word, ""); }

std::string PathArgument(const std::string& path) { return !path.empty() && path.front() == '-' ? "./" + path : path; }

std::string ShellCommandLine(const std::vector<std::vector<std::string>>& commands)
{
    constexpr const char* kMarker = "X";
    std::string assignments;
    std::string line;
    int variables = 0;
    for (const std::vector<std::string>& command : commands) {
        if (!line.empty())
            line += " && ";
        bool first = true;
        for (const std::string& word : command) {
            if (!first)
                line += ' ';
            first = false;
            if (word.empty() || word.back() != '\n') {
                line += ShellWord(word);
                continue;
            }
            const std::string variable = "frimble_name" + std::to_string(++variables);
            assignments += variable + "=" + Quoted(word, kMarker) + "; ";
            line += "\"${" + variable + "%" + kMarker + "}\"";
        }
    }
    return assignments + line;
}
