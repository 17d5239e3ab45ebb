#pragma once
// Byte-exact comparison of file contents for EXPECT_TRUE: a failure names the first offset where
// the two differ and shows the bytes around it, instead of printing megabytes or stopping at the
// first NUL byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>

namespace same_bytes {

// The bytes from..to as a quoted C string: printable ASCII as it is, every other byte as \xNN.
inline std::string Quoted(const std::string& bytes, std::size_t from, std::size_t to) {
    std::string text = "\"";
    for (std::size_t i = from; i < to && i < bytes.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += static_cast<char>(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            text += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            text += escape;
        }
    }
    text += '"';
    if (to >= bytes.size())
        text += " (end)";
    return text;
}

} // namespace same_bytes

// EXPECT_TRUE(SameBytes(ReadBytes(file), expected)) << context;
inline testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
    if (got == expected)
        return testing::AssertionSuccess();
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
        got.begin());
    const std::size_t context = 24;
    const std::size_t before = at > context ? at - context : 0;
    return testing::AssertionFailure()
           << "got " << got.size() << " bytes, expected " << expected.size()
           << "; they first differ at offset " << at
           << "\n  the same before it: " << same_bytes::Quoted(expected, before, at)
           << "\n  got from there:      " << same_bytes::Quoted(got, at, at + context)
           << "\n  expected from there: " << same_bytes::Quoted(expected, at, at + context);
}

// EXPECT_TRUE(SameBytesAsEither(ReadBytes(file), before, after)): the bytes are one or the other
// whole (a save that was cut off); a failure shows where they part from each.
inline testing::AssertionResult SameBytesAsEither(const std::string& got, const std::string& first,
                                                  const std::string& second) {
    testing::AssertionResult asFirst = SameBytes(got, first);
    if (asFirst)
        return asFirst;
    testing::AssertionResult asSecond = SameBytes(got, second);
    if (asSecond)
        return asSecond;
    return testing::AssertionFailure()
           << "neither of the two.\nAgainst the first: " << asFirst.message()
           << "\nAgainst the second: " << asSecond.message();
}
