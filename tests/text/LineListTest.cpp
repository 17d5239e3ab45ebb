#include "text/LineList.h"
#include "text/Errors.h"
#include <gtest/gtest.h>

namespace {

TEST(LineList, OperationsKeepOtherLines) {
    LineList list({"a", "b", "c"});
    list.SetLine(1, "B");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "B", "c"}));
    list.DeleteLine(0);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"B", "c"}));
    EXPECT_EQ(list.LineAt(1), "c");
    LineList other({"x", "y"});
    list.AppendLines(other);
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"B", "c", "x", "y"}));
    EXPECT_EQ(other.LineCount(), 2);
    list.AppendLines(list);
    EXPECT_EQ(list.LineCount(), 8);
    list.ClearLines();
    EXPECT_EQ(list.LineCount(), 0);
}

TEST(LineList, IndexOutsideRaisesListErrorAndChangesNothing) {
    LineList list({"a", "b"});
    for (int index : {-1, 2, 100}) {
        try {
            list.SetLine(index, "z");
            FAIL() << "no error for index " << index;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "Listenindex \xFC"
                                   "berschreitet das Maximum (" +
                                       std::to_string(index) + ")");
        }
        EXPECT_THROW(list.LineAt(index), EStringListError);
        EXPECT_THROW(list.DeleteLine(index), EStringListError);
        EXPECT_EQ(list.Lines(), (std::vector<std::string>{"a", "b"}));
    }
}

} // namespace
