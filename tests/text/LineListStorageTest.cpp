// A list keeps its lines in one block of bytes with a start per line, and the lines set since
// beside it (text/LineList.cpp). Whatever way a line came in (read with any break, appended,
// replaced, moved by a deletion, written anew by a fold), every reading must give it back exactly.
#include "text/Errors.h"
#include "text/LineFormat.h"
#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Lines = std::vector<std::string>;

// Reads every line through LineView, the way the patch site's search reads a large file.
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

TEST(LineListStorage, ReplacedLinesShowInEveryReading) {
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
        EXPECT_EQ(list.Lines(), c.expected) << c.name;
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
        {"run of leading lines deleted", [](LineList& l) { l.DeleteLines(0, 2); }, {"c"}},
        {"run at the end deleted, then appended to",
         [](LineList& l) {
             l.DeleteLines(1, 2);
             l.AppendLine("z");
         },
         {"a", "z"}},
        {"every line deleted", [](LineList& l) { l.DeleteLines(0, 3); }, {}},
        {"nothing deleted", [](LineList& l) { l.DeleteLines(1, 0); }, {"a", "b", "c"}},
        {"replaced lines behind a deleted run move up with it",
         [](LineList& l) {
             l.SetLine(0, "A");
             l.SetLine(2, "C");
             l.DeleteLines(1, 1);
         },
         {"A", "C"}},
        {"a replaced line deleted",
         [](LineList& l) {
             l.SetLine(1, "B");
             l.DeleteLine(1);
             l.AppendLine("d");
         },
         {"a", "c", "d"}},
        {"append to a last line read without a break", [](LineList& l) { l.AppendLine(""); },
         {"a", "b", "c", ""}},
        {"append a view of its own line to a full block without a final break",
         [](LineList& l) {
             l = ParseLines(std::string(20, 'a') + "\r\n" + std::string(20, 'b'));
             l.AppendLine(l.LineView(1));
             l.AppendLine(l.LineView(0));
         },
         {std::string(20, 'a'), std::string(20, 'b'), std::string(20, 'b'), std::string(20, 'a')}},
        {"append a view of its own line",
         [](LineList& l) {
             for (int i = 0; i < 20; ++i)
                 l.AppendLine(l.LineView(0));
             l.DeleteLines(3, 19);
             l.AppendLine(l.LineView(3));
         },
         {"a", "b", "c", "a", "a"}},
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

TEST(LineListStorage, LinesHoldingBreakBytesOfTheirOwnComeBackWhole) {
    // The load never makes such lines, but SetLine and AppendLine take any text, and a line's end
    // in the block is found from its break.
    Lines texts;
    for (int round = 0; round < 3; ++round)
        for (const char* text : {"a\r", "\n", "\r\n", "x\r\ny", "\n\r", "", "\r"})
            texts.push_back(text);
    std::string saved;
    for (const std::string& text : texts)
        saved += text + "\r\n";
    struct {
        const char* name;
        LineList (*make)(const Lines&);
    } cases[] = {
        {"made from strings", [](const Lines& t) { return LineList(t); }},
        {"appended to a read list without a final break",
         [](const Lines& t) {
             LineList l = ParseLines("x");
             for (const std::string& text : t)
                 l.AppendLine(text);
             l.DeleteLine(0);
             return l;
         }},
        {"set into a read list, then folded into a new block",
         [](const Lines& t) {
             std::string bytes;
             for (std::size_t i = 0; i < t.size(); ++i)
                 bytes += "old\n";
             LineList l = ParseLines(bytes);
             // More than 16 lines and a quarter of the list: the block is written anew on the way.
             for (std::size_t i = 0; i < t.size(); ++i)
                 l.SetLine(static_cast<int>(i), t[i]);
             return l;
         }},
        {"appended from another list", [](const Lines& t) {
             LineList l = ParseLines("drop\r");
             l.AppendLines(LineList(t));
             l.DeleteLines(0, 1);
             return l;
         }},
    };
    for (const auto& c : cases) {
        const LineList list = c.make(texts);
        EXPECT_EQ(ViewAll(list), texts) << c.name;
        EXPECT_EQ(FormatLines(list), saved) << c.name;
    }
}

// Lines far longer than a start's low part can count cross a wrap on their own; short ones cross
// it together. The list built with a span of a few bytes (text_wrap_tests) takes these through
// every path; with the real span they are ordinary lines.
TEST(LineListStorage, LongAndShortLinesKeepTheirPlacesThroughChanges) {
    std::string bytes;
    Lines expected;
    for (int i = 0; i < 40; ++i) {
        const std::string line = std::string(static_cast<std::size_t>(i * 7 % 53), 'a' + i % 26);
        bytes += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
        expected.push_back(line);
    }
    LineList list = ParseLines(bytes);
    ASSERT_EQ(ViewAll(list), expected);

    list.DeleteLines(3, 11);
    expected.erase(expected.begin() + 3, expected.begin() + 14);
    EXPECT_EQ(ViewAll(list), expected) << "after deleting a run";

    list.SetLine(5, std::string(100, 'Z'));
    expected[5] = std::string(100, 'Z');
    list.DeleteLine(0);
    expected.erase(expected.begin());
    EXPECT_EQ(ViewAll(list), expected) << "after a replace and a deletion before it";

    list.AppendLine(std::string(70, 'q'));
    expected.push_back(std::string(70, 'q'));
    list.AppendLines(ParseLines("x\r\n" + std::string(33, 'y')));
    expected.push_back("x");
    expected.push_back(std::string(33, 'y'));
    EXPECT_EQ(ViewAll(list), expected) << "after appending";

    std::string saved;
    for (const std::string& line : expected)
        saved += line + "\r\n";
    EXPECT_EQ(FormatLines(list), saved);
    list.DeleteLines(1, list.LineCount() - 2);
    EXPECT_EQ(ViewAll(list), (Lines{expected.front(), expected.back()}));
}

// The same changes on the list and on a plain vector of strings, in a fixed pseudo-random order;
// the vector is the reference.
TEST(LineListStorage, ChangesMatchAVectorOfStrings) {
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    auto someText = [&] {
        static const char alphabet[] = "ab \r\n\x81\xFC";
        std::string text;
        for (std::uint32_t n = next(12); n > 0; --n)
            text += alphabet[next(sizeof alphabet - 1)];
        return text;
    };
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += someText();
    LineList list = ParseLines(bytes);
    Lines model = ViewAll(list);

    for (int step = 0; step < 3000; ++step) {
        const int count = static_cast<int>(model.size());
        const std::uint32_t what = next(10);
        if (what < 4 && count > 0) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            const std::string text = someText();
            list.SetLine(index, text);
            model[static_cast<std::size_t>(index)] = text;
        } else if (what < 6 && count > 0) {
            const int index = static_cast<int>(next(static_cast<std::uint32_t>(count)));
            const int run = static_cast<int>(next(static_cast<std::uint32_t>(count - index) + 1));
            list.DeleteLines(index, run);
            model.erase(model.begin() + index, model.begin() + index + run);
        } else if (what < 9) {
            const std::string text = someText();
            list.AppendLine(text);
            model.push_back(text);
        } else {
            const std::string more = someText() + someText();
            const LineList other = ParseLines(more);
            list.AppendLines(other);
            for (int i = 0; i < other.LineCount(); ++i)
                model.emplace_back(other.LineView(i));
        }
        ASSERT_EQ(ViewAll(list), model) << "after step " << step;
    }
    std::string saved;
    for (const std::string& line : model)
        saved += line + "\r\n";
    EXPECT_EQ(FormatLines(list), saved);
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

TEST(LineListStorage, RunReachingOutsideTheListRaisesListErrorAndChangesNothing) {
    struct {
        int index;
        int count;
        const char* message;
    } cases[] = {
        {-1, 1, "Listenindex \xFC"
                "berschreitet das Maximum (-1)"},
        {3, 1, "Listenindex \xFC"
               "berschreitet das Maximum (3)"},
        {1, 3, "Listenindex \xFC"
               "berschreitet das Maximum (3)"},
        {0, 4, "Listenindex \xFC"
               "berschreitet das Maximum (3)"},
    };
    for (const auto& c : cases) {
        LineList list = ParseLines("a\r\nb\nc");
        list.SetLine(2, "C");
        try {
            list.DeleteLines(c.index, c.count);
            ADD_FAILURE() << "no error for " << c.index << ", " << c.count;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.index << ", " << c.count;
        }
        EXPECT_EQ(ViewAll(list), (Lines{"a", "b", "C"})) << c.index << ", " << c.count;
    }
}

} // namespace
