#include "text/LineFormat.h"
#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string savedBack;
};

const SplitCase splitCases[] = {
    {"empty file", "", {}, ""},
    {"CR LF alone is one empty line", "\r\n", {""}, "\r\n"},
    {"last line without a break", "a\r\nb", {"a", "b"}, "a\r\nb\r\n"},
    {"LF breaks only", "a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
    {"CR breaks only", "a\rb\r", {"a", "b"}, "a\r\nb\r\n"},
    {"mixed breaks", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, "a\r\nb\r\nc\r\nd\r\n"},
    {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"CR CR LF", "a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
    {"empty lines kept", "\r\n\r\nx\r\n\r\n", {"", "", "x", ""}, "\r\n\r\nx\r\n\r\n"},
    {"NUL cuts the rest", std::string("ab\r\ncd\0ef\r\ngh", 13), {"ab", "cd"}, "ab\r\ncd\r\n"},
    {"NUL first gives nothing", std::string("\0abc", 4), {}, ""},
    {"NUL right after a break", std::string("ab\r\n\0cd", 7), {"ab"}, "ab\r\n"},
    {"UTF-8 byte order mark kept",
     "\xEF\xBB\xBFunit X;\r\n",
     {"\xEF\xBB\xBFunit X;"},
     "\xEF\xBB\xBFunit X;\r\n"},
    {"high bytes unchanged", "\x81\xE4\xFC\xFF\r\n", {"\x81\xE4\xFC\xFF"}, "\x81\xE4\xFC\xFF\r\n"},
    {"tabs and blanks kept", " \tx \t\r\n", {" \tx \t"}, " \tx \t\r\n"},
};

TEST(LineFormat, SplitsAndWritesBackByteForByte) {
    for (const SplitCase& c : splitCases) {
        LineList lines = ParseLines(c.bytes);
        EXPECT_EQ(lines.Lines(), c.lines) << c.name;
        EXPECT_EQ(FormatLines(lines), c.savedBack) << c.name;
    }
}

TEST(LineFormat, CrLfFileWithoutNulComesOutIdentical) {
    const std::string unit = "unit Sample;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\nend.\r\n";
    EXPECT_EQ(FormatLines(ParseLines(unit)), unit);
}

} // namespace
