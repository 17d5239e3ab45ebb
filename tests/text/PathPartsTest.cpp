#include "text/PathParts.h"
#include <gtest/gtest.h>

namespace {

bool ShiftJisLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

TEST(PathParts, CutAtLastBackslashOrColon) {
    struct {
        std::string path, folder, name;
    } cases[] = {
        {"C:\\BDS\\3.0\\lib\\WinHelpViewer.dcu", "C:\\BDS\\3.0\\lib\\", "WinHelpViewer.dcu"},
        {"WinHelpViewer.pas", "", "WinHelpViewer.pas"},
        {"C:name.txt", "C:", "name.txt"},
        {"C:\\dir\\", "C:\\dir\\", ""},
        {"a/b/c.txt", "", "a/b/c.txt"},
        {"\\source\\x.pas", "\\source\\", "x.pas"},
        // A network share: the backslashes that open it are cut like any other.
        {"\\\\server\\share\\BDS\\lib\\WinHelpViewer.dcu", "\\\\server\\share\\BDS\\lib\\",
         "WinHelpViewer.dcu"},
        {"\\\\server\\share\\x.pas", "\\\\server\\share\\", "x.pas"},
        {"\\\\server\\c$\\BDS\\", "\\\\server\\c$\\BDS\\", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderPart(c.path, NoLeadByte), c.folder) << c.path;
        EXPECT_EQ(FileNamePart(c.path, NoLeadByte), c.name) << c.path;
    }
}

TEST(PathParts, BackslashAsSecondByteOfDoubleByteCharacterIsNoDelimiter) {
    // "C:\" then the character 0x95 0x5C ("\x95\\") then "x": the 0x5C belongs to the character.
    const std::string path = "C:\\\x95\\x";
    EXPECT_EQ(FolderPart(path, ShiftJisLeadByte), "C:\\");
    EXPECT_EQ(FileNamePart(path, ShiftJisLeadByte), "\x95\\x");
    EXPECT_EQ(FolderPart(path, NoLeadByte), "C:\\\x95\\");
}

} // namespace
