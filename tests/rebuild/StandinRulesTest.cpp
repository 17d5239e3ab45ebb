#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;

// The rule of a Delphi program's own parameter parsing, which the IDE's compiler follows: every
// byte up to 0x20 outside quotes separates, a double quote toggles quoting and is dropped, a
// backslash is a plain character.
TEST(StandinCommandLine, SplitsAsADelphiProgramDoes) {
    // Some literals are broken in two after a hex escape, as in "\x01" "b", because the escape
    // would otherwise swallow every hex digit that follows and "\x01b" would be the single byte
    // 0x1B. Keep the breaks before a to f and digits when editing a row.
    struct {
        std::string commandLine;
        Items expected;
    } cases[] = {
        {"\"C:\\bds\\bin\\dcc32.exe\" \"C:\\bds\\source\\WinHelpViewer.pas\" -Q -H "
         "-nC:\\bds\\lib\\",
         {"C:\\bds\\bin\\dcc32.exe", "C:\\bds\\source\\WinHelpViewer.pas", "-Q", "-H",
          "-nC:\\bds\\lib\\"}},
        {"dcc32 -n\"C:\\Program Files\\bds\\lib\"", {"dcc32", "-nC:\\Program Files\\bds\\lib"}},
        // A quoted folder ending in a backslash keeps it; no escaping of quotes.
        {"dcc32 \"C:\\a b\\\" x", {"dcc32", "C:\\a b\\", "x"}},
        {"  a \t b  ", {"a", "b"}},
        {"a \"\" b", {"a", "", "b"}},
        {"", {}},
        {"-nC:\\Program Files\\lib\\", {"-nC:\\Program", "Files\\lib\\"}},
        // Every control byte separates, not only blank and tab; 0x21 is the first that does not.
        {"a\x01" "b\rc\nd\x1F" "e\x7F" "f!g", {"a", "b", "c", "d", "e\x7F" "f!g"}},
        {"a\r\n\r\nb", {"a", "b"}},
        // Quoted, they are characters.
        {"\"a\tb\x01" "c d\"", {"a\tb\x01" "c d"}},
        // Bytes above 0x7F are characters: a no-break space (0xA0) and the katakana "so" of code
        // page 932, whose second byte is a backslash.
        {"\"C:\\\x83\x5C\\x\" \xA0y", {"C:\\\x83\x5C\\x", "\xA0y"}},
        {"-nC:\\\x83\x5C\\lib\\ -Q", {"-nC:\\\x83\x5C\\lib\\", "-Q"}},
        // Quoting may start and end anywhere in an item; an open quote runs to the end.
        {"-n\"C:\\a b\"\\lib x", {"-nC:\\a b\\lib", "x"}},
        {"a \"b c", {"a", "b c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, SplitCommandLine(c.commandLine)) << "[" << c.commandLine << "]";
}

TEST(StandinArguments, TakesOneSourceAndTheUnitFolder) {
    struct {
        Items items;
        std::string source;
        std::string unitFolder;
        std::string error;
    } cases[] = {
        {{"C:\\s\\a.pas", "-Q", "-H", "-nC:\\lib\\"}, "C:\\s\\a.pas", "C:\\lib\\", ""},
        {{"C:\\s\\a.pas", "-nC:\\Program Files\\lib"},
         "C:\\s\\a.pas",
         "C:\\Program Files\\lib",
         ""},
        {{"C:\\s\\a.pas", "-nC:\\Program", "Files\\lib\\"},
         "C:\\s\\a.pas",
         "C:\\Program",
         "more than one source file: Files\\lib\\"},
        {{"C:\\s\\a.pas", "-Q"}, "C:\\s\\a.pas", "", "no unit folder given (-n)"},
        {{"C:\\s\\a.pas", "-n"}, "C:\\s\\a.pas", "", "no unit folder given (-n)"},
        {{"-Q", "-nC:\\lib\\"}, "", "C:\\lib\\", "no source file given"},
        {{"C:\\s\\a.pas", "-X", "-nC:\\lib\\"}, "C:\\s\\a.pas", "", "unknown switch -X"},
    };
    for (const auto& c : cases) {
        StandinArguments parsed = ParseStandinArguments(c.items);
        // Calling back() on an empty vector is undefined, hence the check for a row without items.
        std::string context = c.items.empty() ? "" : c.items.back();
        EXPECT_EQ(c.source, parsed.sourcePath) << context;
        EXPECT_EQ(c.unitFolder, parsed.unitFolder) << context;
        EXPECT_EQ(c.error, parsed.error) << context;
    }
}

// Items end at a semicolon or a line break, blanks around key and value are dropped, and a later
// item overrides an earlier one. Only the first equals sign divides: "mode=big=2" has the key mode
// and the value "big=2", which sets both the mode and the size. "big=4" alone also selects the Big
// mode.
TEST(StandinSettings, ReadsKeyValueItemsFromFileOrEnvironment) {
    struct {
        std::string text;
        StandinMode mode;
        int bigMegabytes;
        // Tells an explicit exit=0 from no exit item at all, since the code is 0 in both cases. A
        // bad value such as exit=x leaves it false.
        bool exitGiven;
        int exitCode;
        std::string error;
        // The initializers here and below let a row leave out its last fields.
        std::string holdOutputUntil = "";
        std::string waitUntil = "";
    } cases[] = {
        {"", StandinMode::Normal, 1, false, 0, ""},
        {"mode=silent", StandinMode::Silent, 1, false, 0, ""},
        {"mode = blank\r\n", StandinMode::Blank, 1, false, 0, ""},
        {"mode=leading-blank;exit=3", StandinMode::LeadingBlank, 1, true, 3, ""},
        {"# comment\r\nmode=stderr\r\n\r\nexit=0\r\n", StandinMode::StandardError, 1, true, 0, ""},
        {"big=4", StandinMode::Big, 4, false, 0, ""},
        {"mode=big=2", StandinMode::Big, 2, false, 0, ""},
        {"mode=big", StandinMode::Big, 1, false, 0, ""},
        {"mode=silent;mode=normal", StandinMode::Normal, 1, false, 0, ""},
        {"mode=loud", StandinMode::Normal, 1, false, 0, "unknown mode loud"},
        {"exit=x", StandinMode::Normal, 1, false, 0, "bad exit code x"},
        {"colour=red", StandinMode::Normal, 1, false, 0, "unknown setting colour"},
        {"silent", StandinMode::Normal, 1, false, 0, "not a key=value setting: silent"},
        {"hold=QuillmendHold-7", StandinMode::Normal, 1, false, 0, "", "QuillmendHold-7"},
        {"mode=silent;hold=x;exit=1", StandinMode::Silent, 1, true, 1, "", "x"},
        {"hold=", StandinMode::Normal, 1, false, 0, "hold needs the name of an event"},
        {"wait=QuillmendWait-7", StandinMode::Normal, 1, false, 0, "", "", "QuillmendWait-7"},
        {"wait = w \r\nhold=h;exit=0", StandinMode::Normal, 1, true, 0, "", "h", "w"},
        {"wait=", StandinMode::Normal, 1, false, 0, "wait needs the name of an event"},
    };
    for (const auto& c : cases) {
        // A new object for each row, because the call changes the one it is given. An exitGiven
        // left true by the exit=0 row would break the big=4 row, which expects false.
        StandinSettings settings;
        ApplyStandinSettings(settings, c.text);
        EXPECT_EQ(static_cast<int>(c.mode), static_cast<int>(settings.mode))
            << "[" << c.text << "]";
        EXPECT_EQ(c.bigMegabytes, settings.bigMegabytes) << "[" << c.text << "]";
        EXPECT_EQ(c.exitGiven, settings.exitGiven) << "[" << c.text << "]";
        EXPECT_EQ(c.exitCode, settings.exitCode) << "[" << c.text << "]";
        EXPECT_EQ(c.error, settings.error) << "[" << c.text << "]";
        EXPECT_EQ(c.holdOutputUntil, settings.holdOutputUntil) << "[" << c.text << "]";
        EXPECT_EQ(c.waitUntil, settings.waitUntil) << "[" << c.text << "]";
    }
}

// The empty input checks the starting value alone, as no byte is mixed in. The others also check
// the step for each byte, XOR before multiplication, which sets FNV-1a apart from FNV-1.
TEST(StandinFingerprint, IsFnv1a64InHex) {
    // The published test vectors of FNV-1a, 64 bits.
    struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"", "cbf29ce484222325"},
        {"a", "af63dc4c8601ec8c"},
        {"foobar", "85944171f73967e8"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Hex64(Fnv1a64(c.bytes))) << "[" << c.bytes << "]";
}

// The hash equals that of "foobar" above, and the size is its 6 bytes, so the path goes into the
// source line but not into the fingerprint.
TEST(StandinFingerprint, UnitNamesTheSourceAndItsHash) {
    EXPECT_EQ("Quillmend stand-in unit (not a compiled unit)\r\n"
              "source=C:\\s\\WinHelpViewer.pas\r\n"
              "fnv1a64=85944171f73967e8\r\n"
              "size=6\r\n",
              StandinUnitContent("C:\\s\\WinHelpViewer.pas", "foobar"));
}

// The title has to hold the raw byte 0x81, the u umlaut of OEM code pages 437 and 850. A find
// result of 0 means that the title starts with this text.
TEST(StandinReport, FirstLineCarriesTheOemByteAndNamesItselfAStandIn) {
    std::string title = StandinTitle();
    EXPECT_EQ(0u, title.find("Stand-in f\x81r dcc32")) << title;
    EXPECT_NE(std::string::npos, title.find("no compilation is done")) << title;

    // The report leaves out the title, so a normal run prints four lines: the title and these
    // three.
    Items expected = {"Source: C:\\s\\WinHelpViewer.pas", "WinHelpViewer.pas(3)",
                      "3 lines read, stand-in unit written: C:\\lib\\WinHelpViewer.dcu"};
    EXPECT_EQ(expected, StandinReport("C:\\s\\WinHelpViewer.pas", 3, "C:\\lib\\WinHelpViewer.dcu"));
}

// An empty folder gets its backslash too and becomes the root of the current drive. It therefore
// has to be refused beforehand, as ParseStandinArguments does with its error for a missing -n.
TEST(StandinPaths, FolderEndsInBackslashAndUnitTakesTheSourceName) {
    struct {
        std::string input;
        std::string expected;
    } folders[] = {{"C:\\lib", "C:\\lib\\"}, {"C:\\lib\\", "C:\\lib\\"}, {"", "\\"}};
    for (const auto& c : folders)
        EXPECT_EQ(c.expected, WithTrailingBackslash(c.input)) << "[" << c.input << "]";

    struct {
        std::string input;
        std::string expected;
    } names[] = {{"C:\\s\\WinHelpViewer.pas", "WinHelpViewer"},
                 {"WinHelpViewer.pas", "WinHelpViewer"},
                 {"C:\\a.b\\unit", "unit"},
                 {"C:\\s\\x.y.pas", "x.y"}};
    for (const auto& c : names)
        EXPECT_EQ(c.expected, BaseNameOf(c.input)) << "[" << c.input << "]";
}

// A line counts once it is ended or has at least one byte: "a\r\nb" is one ended line and an open
// rest, so 2, while "a\r\n" stays 1 because nothing follows the break. CR LF is one break, not
// two.
TEST(StandinReport, CountsLinesLikeAnEditor) {
    struct {
        std::string bytes;
        int expected;
    } cases[] = {{"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\nb", 2}, {"\n\n", 2}, {"a\nb\n", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, CountLines(c.bytes)) << "[" << c.bytes << "]";
}

} // namespace
