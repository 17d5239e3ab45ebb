// Each piece of a shown text converted from its own code page.

#include "app/WideText_win.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// The system's own conversion of the ANSI code page, the reference for the pieces in it.
std::wstring SystemAnsi(const std::string& bytes) {
    wchar_t wide[64] = {};
    const int length =
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide, 64);
    return std::wstring(wide, length);
}

TEST(WideText, FixedTextsAreWindows1252WhateverTheSystemCodePage) {
    EXPECT_TRUE(WideFromFixed("Best\xE4tigen") == L"Best\u00E4tigen");
    EXPECT_TRUE(WideFromFixed("ge\xF6"
                              "ffnet f\xFCr \xFC"
                              "berschreitet") == L"ge\u00F6ffnet f\u00FCr \u00FCberschreitet");
    EXPECT_TRUE(WideFromFixed("") == L"");
}

TEST(WideText, PathsAndSystemTextsFollowTheAnsiCodePage) {
    const std::string path = "C:\\IDE\x83\x5C\\lib";
    const std::vector<MessagePart> parts = {{"Datei ", true},
                                            {path, false},
                                            {" kann nicht ge\xF6"
                                             "ffnet werden. ",
                                             true},
                                            {"Zugriff verweigert", false}};
    EXPECT_TRUE(WideText(parts) == L"Datei " + SystemAnsi(path) +
                                       L" kann nicht ge\u00F6ffnet werden. " +
                                       SystemAnsi("Zugriff verweigert"));
    EXPECT_TRUE(WideFromAnsi(path) == SystemAnsi(path));
}

} // namespace
