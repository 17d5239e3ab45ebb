#include "text/Errors.h"
#include "text/SystemErrorText.h"
#include <gtest/gtest.h>

namespace {

TEST(Errors, FileErrorTextsAreTheExactGermanBytes) {
    EXPECT_EQ(EFOpenError("C:\\x\\a.pas", "Das System kann die Datei nicht finden").Message(),
              "Datei C:\\x\\a.pas kann nicht ge\xF6"
              "ffnet werden. Das System kann die Datei nicht finden");
    EXPECT_EQ(EFCreateError("C:\\x\\a.pas", "Zugriff verweigert").Message(),
              "Datei \"C:\\x\\a.pas\" kann nicht erstellt werden. Zugriff verweigert");
    EXPECT_EQ(EWriteError().Message(), "Stream-Schreibfehler");
    EXPECT_STREQ(EWriteError().what(), "Stream-Schreibfehler");
}

TEST(Errors, SystemMessageLosesClosingPeriodAndBreakOnly) {
    struct {
        std::string buffer;
        std::string expected;
    } cases[] = {
        {"The system cannot find the file specified.\r\n",
         "The system cannot find the file specified"},
        {"Access is denied. . \r\n", "Access is denied"},
        {"", ""},
        {".\r\n", ""},
        {"Umlaut \xE4\r\n", "Umlaut \xE4"},
        {"Ends in a letter", "Ends in a letter"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrimSystemMessage(c.buffer.data(), static_cast<int>(c.buffer.size())), c.expected)
            << "buffer: " << c.buffer;
}

} // namespace
