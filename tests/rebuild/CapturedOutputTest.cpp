#include "rebuild/CapturedOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CapturedCommandLine, QuotesTheProgramAndPassesTheParametersUnchanged) {
    struct {
        std::string program;
        std::string parameters;
        std::string expected;
    } cases[] = {
        {"C:\\bds\\bin\\dcc32.exe", "\"C:\\bds\\source\\a.pas\" -Q -H -nC:\\bds\\lib\\",
         "\"C:\\bds\\bin\\dcc32.exe\" \"C:\\bds\\source\\a.pas\" -Q -H -nC:\\bds\\lib\\"},
        {"C:\\Program Files\\Borland\\bin\\dcc32.exe", "-Q",
         "\"C:\\Program Files\\Borland\\bin\\dcc32.exe\" -Q"},
        // Nothing is trimmed or added: the blank after the program stays even without parameters.
        {"p.exe", "", "\"p.exe\" "},
        {"p.exe", "  -x  ", "\"p.exe\"   -x  "},
        // Quotes inside the parameters are the caller's affair.
        {"p.exe", "-n\"C:\\a b\\lib\"", "\"p.exe\" -n\"C:\\a b\\lib\""},
        {"C:\\M\xFC"
         "ller\\c.exe",
         "\xE4\x81",
         "\"C:\\M\xFC"
         "ller\\c.exe\" \xE4\x81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CapturedCommandLine(c.program, c.parameters))
            << "program [" << c.program << "] parameters [" << c.parameters << "]";
}

TEST(DropLeadingBlankLines, DropsOnlyTheBlankLinesAtTheTop) {
    using Lines = std::vector<std::string>;
    struct {
        const char* name;
        Lines before;
        Lines expected;
    } cases[] = {
        {"empty list", {}, {}},
        {"only blank lines", {"", " ", "\t", " \t ", "\r", ""}, {}},
        {"blank lines between stay", {"", "", "a", "", "b"}, {"a", "", "b"}},
        {"trailing blank lines stay", {"a", "", "  "}, {"a", "", "  "}},
        {"first line kept as it is, not trimmed", {"  \tx  ", ""}, {"  \tx  ", ""}},
        {"control bytes count as blank", {"\x01\x1F", "x"}, {"x"}},
        {"byte 160 is not blank", {"\xA0", "x"}, {"\xA0", "x"}},
        {"byte 127 is not blank", {"\x7F"}, {"\x7F"}},
        {"a non-blank first line keeps everything", {"x", "", ""}, {"x", "", ""}},
    };
    for (const auto& c : cases) {
        LineList lines(c.before);
        DropLeadingBlankLines(lines);
        EXPECT_EQ(c.expected, lines.Lines()) << c.name;
    }
}

} // namespace
