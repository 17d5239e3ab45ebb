/*
 * Checks by a table when an error message gets a closing period for display: the last byte
 * decides, and the period is added if that byte, taken as unsigned, is greater than the period
 * itself (46).
 */
#include "app/ErrorText.h"
#include <gtest/gtest.h>

TEST(ErrorDisplayText, AddsAPeriodOnlyAfterCharactersAbovePeriod) {
    struct {
        std::string message;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"Zugriff verweigert", "Zugriff verweigert."},
        {"Fehler 5", "Fehler 5."},
        {"Remove?", "Remove?."},
        {"Datei:", "Datei:."},
        {"Ende.", "Ende."},
        {"Files missing!", "Files missing!"},
        {"Ung\xFCltiger Datentyp f\xFCr 'RootDir'", "Ung\xFCltiger Datentyp f\xFCr 'RootDir'"},
        {"(x)", "(x)"},
        {"trailing space ", "trailing space "},
        {"dash-", "dash-"},              // 45, just below the period
        {"slash/", "slash/."},           // 47, just above
        {"umlaut \xE4", "umlaut \xE4."}, // an 8-bit byte counts as above, not as a negative char
        {".", "."},
    };
    // "!" (33), the apostrophe (39) and ")" (41) lie below 46 and stay as they are, while ":" (58)
    // and "?" (63) get a period after them.
    for (const auto& c : cases)
        EXPECT_EQ(ErrorDisplayText(c.message), c.expected) << "message: \"" << c.message << "\"";
}
