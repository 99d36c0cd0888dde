/*
 * Formats JSON text in one pass by copying characters and adding line breaks and indentation
 * around structural ones. Two values carry over between characters: the nesting level and whether
 * the position is inside a string, where punctuation is copied untouched.
 */
#include "numbers/CPrettyJSON.h"

namespace bz {
namespace {

constexpr std::string_view kIndent = "    ";

void NewLine(std::string& out, int level) {
    out += '\n';
    for (int i = 0; i < level; ++i) {
        out += kIndent;
    }
}

}  // namespace

std::string CPrettyJSON::FormatJson(std::string_view str) {
    std::string out;
    out.reserve(str.size() * 2);
    int level = 0;
    bool inString = false;
    for (std::size_t i = 0; i < str.size(); ++i) {
        const char c = str[i];
        switch (c) {
            case '"': {
                out += c;
                // A quote is escaped only when an odd number of backslashes stands right before
                // it. In \" there is one, so the string goes on; in \\" there are two, an escaped
                // backslash, so the quote ends the string.
                std::size_t backslashes = 0;
                while (backslashes < i && str[i - 1 - backslashes] == '\\') {
                    ++backslashes;
                }
                if (backslashes % 2 == 0) {
                    inString = !inString;
                }
                break;
            }
            case ',':
                out += c;
                if (!inString) {
                    NewLine(out, level);
                }
                break;
            case ':':
                out += c;
                if (!inString) {
                    out += ' ';
                }
                break;
            case '{':
            case '[':
                out += c;
                if (!inString) {
                    NewLine(out, ++level);
                }
                break;
            case '}':
            case ']':
                if (!inString) {
                    // The level drops before the line break so that the bracket lines up with the
                    // line that opened it.
                    level = level > 0 ? level - 1 : 0;
                    NewLine(out, level);
                }
                out += c;
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

}  // namespace bz
