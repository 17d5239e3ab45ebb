#include "text/TextFunctions.h"
#include <gtest/gtest.h>

namespace {

// Code page 932 (Shift-JIS): lead bytes 0x81-0x9F and 0xE0-0xFC.
bool ShiftJisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

TEST(TextFunctions, LowerAsciiFoldsOnlyTheAsciiCapitals) {
    EXPECT_EQ(LowerAscii("Result := FALSE; @[`{"), "result := false; @[`{");
    EXPECT_EQ(LowerAscii("\xC4\xD6\xDC"), "\xC4\xD6\xDC");
    EXPECT_EQ(LowerAscii(""), "");
}

TEST(TextFunctions, TrimTextRemovesBytesUpToBlankAtBothEnds) {
    struct {
        std::string text, expected;
    } cases[] = {
        {" \t x y \r\n", "x y"},
        {" \t \t", ""},
        {"x\xA0", "x\xA0"},
        {std::string("\x01\x1F"
                     "a\x7F",
                     4),
         "a\x7F"},
        {"a\tb", "a\tb"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimText(c.text), c.expected) << "text: [" << c.text << "]";
}

TEST(TextFunctions, FindTextGivesFirstPositionFromOne) {
    struct {
        std::string pattern, text;
        int expected;
    } cases[] = {
        {"end;", "end; // x", 1}, {"end", "  end;", 3}, {"ab", "aab ab", 2}, {"AB", "ab", 0},
        {"", "abc", 0},           {"a", "", 0},         {"abcd", "abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.pattern, c.text), c.expected) << c.pattern << " in " << c.text;
}

TEST(TextFunctions, SubTextClampsStartAndCount) {
    struct {
        std::string text;
        int start, count;
        std::string expected;
    } cases[] = {
        {"result:=true;//x", 1, 13, "result:=true;"},
        {"result:=tru", 1, 13, "result:=tru"},
        {"abc", 0, 2, "ab"},
        {"abc", -5, 1, "a"},
        {"abc", 4, 1, ""},
        {"abc", 3, 1, "c"},
        {"abc", 2, -1, ""},
        {"", 0, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SubText(c.text, c.start, c.count), c.expected)
            << c.text << " from " << c.start << " count " << c.count;
}

TEST(TextFunctions, ReplaceAllScansFromTheLeftWithoutOverlap) {
    struct {
        std::string text, pattern, replacement, expected;
    } cases[] = {
        {"Result := False ;", " ", "", "Result:=False;"},
        {"a \tb", " ", "", "a\tb"},
        {"aaa", "aa", "b", "ba"},
        {"aa", "a", "aa", "aaaa"},
        {"\x81\x41\x81", "\x81", "\xFC", "\xFC\x41\xFC"},
        {"abc", "", "x", "abc"},
        {"", "a", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement, NoLeadByte), c.expected)
            << "text: " << c.text;
}

TEST(TextFunctions, ReplaceAllPassesOverSecondByteOfDoubleByteCharacter) {
    // 0x95 0x5C is one character in code page 932; its second byte is no backslash.
    EXPECT_EQ(ReplaceAll("\x95\x5C\x5C", "\\", "/", ShiftJisLeadByte), "\x95\x5C/");
    // 0x81 0x40 is the ideographic space; a pattern starting on its first byte still matches.
    EXPECT_EQ(ReplaceAll("a\x81\x40"
                         "b",
                         "\x81\x40", " ", ShiftJisLeadByte),
              "a b");
    EXPECT_EQ(ReplaceAll("\x95\x5C\x5C", "\\", "/", NoLeadByte), "\x95//");
}

} // namespace
