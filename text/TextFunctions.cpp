/*
 * Stateless helpers that work on bytes and return new strings or positions; only ReplaceAll asks
 * the lead byte rule, so the others can match or cut inside a double-byte character.
 */
#include "text/TextFunctions.h"

std::string LowerAscii(const std::string& text) {
    std::string result = text;
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return result;
}

static bool IsTrimmed(char c) {
    // Without the cast, bytes from 128 up would be negative where char is signed, and would be
    // trimmed.
    return static_cast<unsigned char>(c) <= 32;
}

std::string TrimText(const std::string& text) {
    size_t first = 0;
    while (first < text.size() && IsTrimmed(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && IsTrimmed(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

int FindText(const std::string& pattern, const std::string& text) {
    if (pattern.empty() || text.empty())
        return 0;
    size_t at = text.find(pattern);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string SubText(const std::string& text, int start, int count) {
    if (start < 1)
        start = 1;
    if (text.empty() || count < 0 || start > static_cast<int>(text.size()))
        return {};
    // A count past the end is cut to what remains. Raising start does not shorten count: "abc"
    // from -1 for 2 gives "ab".
    return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement, LeadByteRule isLeadByte) {
    if (pattern.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    size_t i = 0;
    size_t copied = 0;
    while (i + pattern.size() <= text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            // Unmatched bytes are copied in one piece, from copied up to the match. Replacing "aa"
            // by "b" in "aaa" gives "ba".
            result.append(text, copied, i - copied);
            result += replacement;
            i += pattern.size();
            copied = i;
        } else {
            // A lead byte carries the next byte with it: no occurrence may begin on that one.
            i += isLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
        }
    }
    result.append(text, copied, std::string::npos);
    return result;
}
