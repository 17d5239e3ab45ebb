/*
 * Compares two text conversions with exact expected bytes, one joining a list of lines for the
 * output pane and one setting the line breaks of a prompt. They differ at the end of the text: the
 * pane gets a CR LF after its last line as well, the prompt only where the message had a break.
 */
#include "app/DisplayText.h"
#include <gtest/gtest.h>

TEST(OutputPaneText, EveryLineEndsInCrLfAndBytesStayAsTheyAre) {
    struct {
        std::vector<std::string> lines;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{""}, "\r\n"},
        {{"", ""}, "\r\n\r\n"},
        {{"Borland Delphi Version 17.0"}, "Borland Delphi Version 17.0\r\n"},
        {{"a", "b", "c"}, "a\r\nb\r\nc\r\n"},
        {{"\x81\xE4\xFC", "tab\there"}, "\x81\xE4\xFC\r\ntab\there\r\n"},
        {{std::string("nul\0inside", 10)}, std::string("nul\0inside\r\n", 12)},
    };
    // The nul case gives its lengths explicitly, 10 bytes in and 12 out, since a plain literal
    // would end at the nul.
    for (const auto& c : cases)
        EXPECT_EQ(OutputPaneText(LineList(c.lines)), c.expected) << c.lines.size() << " lines";
}

TEST(PromptText, EveryKindOfLineBreakBecomesCrLf) {
    struct {
        std::string message;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"no break", "no break"},
        {"File is always patched!\rRemove Patch?", "File is always patched!\r\nRemove Patch?"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\rb", "a\r\n\r\nb"},
        {"end\r", "end\r\n"},
        {"\ra", "\r\na"},
    };
    // CR LF counts as one break but LF CR as two, so "a\n\rb" gets an empty line in the middle.
    for (const auto& c : cases)
        EXPECT_EQ(PromptText(c.message), c.expected) << "message: \"" << c.message << "\"";
}
