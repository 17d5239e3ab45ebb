// A root whose last character is a double-byte one ending in the byte 0x5C, as Japanese systems
// (code page 932) have them: that byte is no backslash there.

#include "install/FormCreate.h"

#include "FakeInstallServices.h"
#include "fakes/FakeView.h"

#include <gtest/gtest.h>

namespace {

// Code page 932's lead bytes, as its table gives them: 0x81-0x9F and 0xE0-0xFC.
bool ShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(FormCreate, RootEndingInASecondByte0x5CGetsItsBackslash) {
    struct {
        const char* name;
        std::string root; // RootDir as stored
        LeadByteRule rule;
        std::string expected; // the root the paths are built on
    } cases[] = {
        // "C:\\" then the katakana so (0x83 0x5C): ends in a character, not a backslash.
        {"932, ends in so", "C:\\IDE\x83\x5C", ShiftJisLeadByte, "C:\\IDE\x83\x5C\\"},
        {"932, so and then a backslash", "C:\\IDE\x83\x5C\\", ShiftJisLeadByte,
         "C:\\IDE\x83\x5C\\"},
        {"932, ordinary root", "C:\\IDE\\", ShiftJisLeadByte, "C:\\IDE\\"},
        // A network share whose name ends in so.
        {"932, share named so", "\\\\srv\\\x83\x5C", ShiftJisLeadByte, "\\\\srv\\\x83\x5C\\"},
        // On a single-byte system the same bytes are two characters, the last a backslash.
        {"1252, same bytes", "C:\\IDE\x83\x5C", NoLeadByte, "C:\\IDE\x83\x5C"},
        {"1252, no backslash", "C:\\IDE", NoLeadByte, "C:\\IDE\\"},
    };
    for (const auto& c : cases) {
        FakeRegistrySetup setup;
        setup.text = c.root;
        std::vector<std::string> log;
        const std::set<std::string> present = {c.expected + "source\\Win32\\vcl\\WinHelpViewer.pas",
                                               c.expected + "lib\\WinHelpViewer.dcu",
                                               c.expected + "bin\\dcc32.exe"};
        FakeInstallServices services(setup, present, log);
        FakeView view;
        InstallPaths paths;
        FormCreate(view, services, paths, c.rule);
        EXPECT_EQ(paths.InstallRoot, c.expected) << c.name;
        EXPECT_EQ(paths.SourceFile, c.expected + "source\\Win32\\vcl\\WinHelpViewer.pas") << c.name;
        EXPECT_EQ(view.status, "Ready (all files found)") << c.name;
    }
}

} // namespace
