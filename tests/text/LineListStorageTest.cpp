// A list read from bytes keeps them in one block until someone needs a string per line; whichever
// form it is in, every operation must give the same lines.
#include "text/Errors.h"
#include "text/LineFormat.h"
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Reads every line through LineView, which leaves a read list in its block.
Lines ViewAll(const LineList& list) {
    Lines lines;
    for (int i = 0; i < list.LineCount(); ++i)
        lines.emplace_back(list.LineView(i));
    return lines;
}

TEST(LineListStorage, ReadLinesSeenWithoutUnpackingMatchTheSplit) {
    struct {
        const char* name;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"lone CR followed by another lone CR", "a\r\rb", {"a", "", "b"}},
        {"CR LF then lone CR", "a\r\n\rb", {"a", "", "b"}},
        {"LF CR LF", "a\n\r\nb", {"a", "", "b"}},
        {"empty line at the start", "\nx", {"", "x"}},
        {"last line ends in CR", "x\r", {"x"}},
        {"last line without a break", "x\r\ny", {"x", "y"}},
        {"only breaks", "\r\n\n\r", {"", "", ""}},
        {"NUL inside a line", std::string("ab\0c\r\nd", 7), {"ab"}},
    };
    for (const auto& c : cases) {
        const LineList list = ParseLines(c.bytes);
        EXPECT_EQ(list.LineCount(), static_cast<int>(c.lines.size())) << c.name;
        EXPECT_EQ(ViewAll(list), c.lines) << c.name;
        for (int i = 0; i < list.LineCount(); ++i)
            EXPECT_EQ(list.LineAt(i), c.lines[static_cast<size_t>(i)]) << c.name << " line " << i;
        EXPECT_EQ(list, LineList(c.lines)) << c.name;
    }
}

TEST(LineListStorage, ReplacedLinesShowInEveryReadingAndSurviveUnpacking) {
    const std::string bytes = "l0\r\nl1\nl2\rl3\r\n";
    struct {
        const char* name;
        std::vector<std::pair<int, std::string>> edits; // applied in this order
        Lines expected;
    } cases[] = {
        {"one line replaced", {{1, "X"}}, {"l0", "X", "l2", "l3"}},
        {"same line twice, last wins", {{2, "A"}, {2, "B"}}, {"l0", "l1", "B", "l3"}},
        {"first and last", {{0, ""}, {3, "end;"}}, {"", "l1", "l2", "end;"}},
        {"line given a break byte", {{1, "a\rb"}}, {"l0", "a\rb", "l2", "l3"}},
    };
    for (const auto& c : cases) {
        LineList list = ParseLines(bytes);
        for (const auto& [index, text] : c.edits)
            list.SetLine(index, text);
        EXPECT_EQ(ViewAll(list), c.expected) << c.name;
        std::string saved;
        for (const std::string& line : c.expected)
            saved += line + "\r\n";
        EXPECT_EQ(FormatLines(list), saved) << c.name;
        EXPECT_EQ(list, LineList(c.expected)) << c.name;
        EXPECT_EQ(list.Lines(), c.expected) << c.name << ", after unpacking";
    }
}

TEST(LineListStorage, ManyReplacedLinesAllKept) {
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 100; ++i) {
        bytes += "line " + std::to_string(i) + "\r\n";
        expected.push_back(i % 3 == 0 ? "new " + std::to_string(i) : "line " + std::to_string(i));
    }
    LineList list = ParseLines(bytes);
    for (int i = 0; i < 100; i += 3)
        list.SetLine(i, "new " + std::to_string(i));
    EXPECT_EQ(ViewAll(list), expected);
    std::string saved;
    for (const std::string& line : expected)
        saved += line + "\r\n";
    EXPECT_EQ(FormatLines(list), saved);
    EXPECT_EQ(list.Lines(), expected);
}

TEST(LineListStorage, ChangesOfAReadListKeepTheOtherLines) {
    const std::string bytes = "a\r\nb\nc";
    struct {
        const char* name;
        void (*change)(LineList&);
        Lines expected;
    } cases[] = {
        {"delete first", [](LineList& l) { l.DeleteLine(0); }, {"b", "c"}},
        {"delete after a replace",
         [](LineList& l) {
             l.SetLine(2, "C");
             l.DeleteLine(1);
         },
         {"a", "C"}},
        {"append one", [](LineList& l) { l.AppendLine("d"); }, {"a", "b", "c", "d"}},
        {"append itself", [](LineList& l) { l.AppendLines(l); }, {"a", "b", "c", "a", "b", "c"}},
        {"append to a read list a read list",
         [](LineList& l) { l.AppendLines(ParseLines("x\ry")); },
         {"a", "b", "c", "x", "y"}},
        {"emptied, then appended to",
         [](LineList& l) {
             LineList copy = l;
             l.ClearLines();
             l.AppendLines(copy);
             l.SetLine(0, "A");
         },
         {"A", "b", "c"}},
        {"mutable lines edited",
         [](LineList& l) { l.MutableLines().erase(l.MutableLines().begin()); },
         {"b", "c"}},
    };
    for (const auto& c : cases) {
        LineList list = ParseLines(bytes);
        c.change(list);
        EXPECT_EQ(ViewAll(list), c.expected) << c.name;
    }
}

TEST(LineListStorage, CopyOfAReadListIsIndependent) {
    LineList original = ParseLines("a\r\nb\r\n");
    LineList copy = original;
    copy.SetLine(0, "changed");
    EXPECT_EQ(ViewAll(original), (Lines{"a", "b"}));
    EXPECT_EQ(ViewAll(copy), (Lines{"changed", "b"}));
    EXPECT_FALSE(original == copy);
}

TEST(LineListStorage, IndexOutsideAReadListRaisesListError) {
    const LineList list = ParseLines("a\r\nb");
    for (int index : {-1, 2}) {
        EXPECT_THROW(list.LineView(index), EStringListError) << index;
        EXPECT_THROW(list.LineAt(index), EStringListError) << index;
    }
    LineList changed = list;
    EXPECT_THROW(changed.SetLine(2, "x"), EStringListError);
    EXPECT_EQ(ViewAll(changed), (Lines{"a", "b"}));
}

} // namespace
