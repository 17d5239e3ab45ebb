// The compiler's first output line on a double-byte system (code page 932): 0x81 begins a
// character there (the ideographic comma is 0x81 0x41), so it is shown as printed.

#include "patch/PatchCommand.h"

#include "FakePatchServices.h"
#include "fakes/FakeView.h"

#include <gtest/gtest.h>

namespace {

bool ShiftJisLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(PatchCommand, FirstOutputLineIsMappedOnlyOnASingleByteSystem) {
    const std::string source =
        "function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;\r\n"
        "begin\r\n  else\r\n    Result := False;\r\nend;\r\n";
    const InstallPaths paths{"C:\\BDS\\", "C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
                             "C:\\BDS\\lib\\WinHelpViewer.dcu", "C:\\BDS\\bin\\dcc32.exe"};
    struct {
        const char* name;
        LeadByteRule rule;
        std::string shownFirst;
    } cases[] = {
        {"932", ShiftJisLeadByte, "dcc32\x81\x41 f\x81r"},
        {"1252", NoLeadByte, "dcc32\xFC\x41 f\xFCr"},
    };
    for (const auto& c : cases) {
        FakeView view;
        view.entries = {{"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}};
        FakePatchServices services;
        services.files[paths.SourceFile] = source;
        services.compilerOutput = {"dcc32\x81\x41 f\x81r", "second \x81"};
        BitBtn1Click(view, services, paths, c.rule);
        EXPECT_EQ(view.output, (std::vector<std::string>{c.shownFirst, "second \x81"})) << c.name;
    }
}

} // namespace
