#include "patch/PatchCommand.h"
#include "fakes/FakeView.h"
#include "patch/PatchSite.h"
#include "text/Errors.h"
#include "text/LineFormat.h"
#include <gtest/gtest.h>
#include <map>

namespace {

// Files as byte strings, and a compiler that prints what it was told to; records every call.
class FakePatchServices : public PatchServices {
  public:
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
    std::vector<std::string> compilerOutput;
    bool saveFails = false;
    bool started = true;

    void LoadLines(LineList& list, const std::string& path) override {
        calls.push_back("LoadLines(" + path + ")");
        auto it = files.find(path);
        if (it == files.end())
            throw EFOpenError(path, "missing");
        list = ParseLines(it->second);
    }
    void SaveLines(const LineList& list, const std::string& path) override {
        calls.push_back("SaveLines(" + path + ")");
        if (saveFails)
            throw EFCreateError(path, "read-only");
        files[path] = FormatLines(list);
    }
    bool RunCaptured(const std::string& folder, const std::string& program,
                     const std::string& parameters, LineList& output) override {
        calls.push_back("RunCaptured(" + folder + "|" + program + "|" + parameters + "|" +
                        std::to_string(output.LineCount()) + ")");
        if (!started)
            return false;
        for (const std::string& line : compilerOutput)
            output.AppendLine(line);
        return true;
    }
};

const InstallPaths paths{"C:\\BDS\\", "C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
                         "C:\\BDS\\lib\\WinHelpViewer.dcu", "C:\\BDS\\bin\\dcc32.exe"};
const std::string compileCall =
    "RunCaptured(C:\\BDS\\source\\Win32\\vcl\\|C:\\BDS\\bin\\dcc32.exe|"
    "\"C:\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas\" -Q -H -nC:\\BDS\\lib\\|0)";
const std::string H = "function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;";
const std::string unpatched = H + "\nbegin\n  else\n  Result := False;\nend;";
const std::string patched = H + "\r\nbegin\r\n  else\r\n" + MarkerLine + "\r\nend;\r\n";
const std::string removed = H + "\r\nbegin\r\n  else\r\n" + FalseLine + "\r\nend;\r\n";

struct Fixture {
    FakeView ui;
    FakePatchServices services;
    Fixture(const std::string& source) {
        ui.entries = {{"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}};
        ui.output = {"left from before"};
        ui.status = "Ready (all files found)";
        services.files[paths.SourceFile] = source;
        services.compilerOutput = {"Stand-in f\x81r dcc32 \x81\x81", "second \x81"};
    }
    void Click() { BitBtn1Click(ui, services, paths); }
};

TEST(PatchCommand, UnpatchedFileIsPatchedSavedCompiledAndShown) {
    Fixture f(unpatched);
    f.Click();
    EXPECT_EQ(f.services.files[paths.SourceFile], patched);
    EXPECT_EQ(f.ui.status, "WinHelpViewer.pas patched...");
    EXPECT_EQ(f.ui.output,
              (std::vector<std::string>{"Stand-in f\xFCr dcc32 \xFC\xFC", "second \x81"}));
    EXPECT_EQ(f.services.calls,
              (std::vector<std::string>{"LoadLines(" + paths.SourceFile + ")",
                                        "SaveLines(" + paths.SourceFile + ")", compileCall}));
    EXPECT_EQ(f.ui.calls, (std::vector<std::string>{"SetStatus()", "ClearOutput", "PumpMessages",
                                                    "SetStatus(WinHelpViewer.pas patched...)",
                                                    "PumpMessages", "ShowOutput(2)"}));
}

TEST(PatchCommand, PatchedFileAsksAndActsOnTheAnswer) {
    struct {
        const char* name;
        bool answer;
        std::string status, file;
        size_t serviceCalls, outputLines;
    } cases[] = {
        {"yes", true, "patch removed from WinHelpViewer.pas...", removed, 3, 2},
        {"no", false, "patch not removed", patched, 1, 0},
    };
    for (const auto& c : cases) {
        Fixture f(patched);
        f.ui.answers = {c.answer};
        f.Click();
        EXPECT_EQ(f.ui.status, c.status) << c.name;
        EXPECT_EQ(f.services.files[paths.SourceFile], c.file) << c.name;
        EXPECT_EQ(f.services.calls.size(), c.serviceCalls) << c.name;
        EXPECT_EQ(f.ui.output.size(), c.outputLines) << c.name;
        // The prompt comes after the status line and pane were emptied and drawn.
        ASSERT_GE(f.ui.calls.size(), 4u) << c.name;
        EXPECT_EQ(f.ui.calls[3], "ConfirmYesNo(File is always patched!\rRemove Patch?)") << c.name;
    }
}

TEST(PatchCommand, UnrecognisedFileIsLeftAlone) {
    for (const std::string& source : {std::string(), std::string("unit X;\r\nend.\r\n")}) {
        Fixture f(source);
        f.Click();
        EXPECT_EQ(f.ui.status, "Version not confirmed!");
        EXPECT_EQ(f.services.files[paths.SourceFile], source);
        EXPECT_EQ(f.services.calls.size(), 1u);
        EXPECT_TRUE(f.ui.output.empty());
    }
}

TEST(PatchCommand, FailedSaveReportsPatchedButRunsNothing) {
    Fixture f(unpatched);
    f.services.saveFails = true;
    EXPECT_THROW(f.Click(), EFCreateError);
    EXPECT_EQ(f.ui.status, "WinHelpViewer.pas patched...");
    EXPECT_EQ(f.services.files[paths.SourceFile], unpatched);
    EXPECT_EQ(f.services.calls.size(), 2u);
    EXPECT_TRUE(f.ui.output.empty());
}

TEST(PatchCommand, MissingSourceEndsBeforeAnyStatus) {
    Fixture f(unpatched);
    f.services.files.clear();
    EXPECT_THROW(f.Click(), EFOpenError);
    EXPECT_EQ(f.ui.status, "");
    EXPECT_TRUE(f.ui.output.empty());
    EXPECT_EQ(f.services.calls.size(), 1u);
}

TEST(PatchCommand, CompilerThatCannotStartOrPrintsNothingLeavesThePaneEmpty) {
    for (bool started : {false, true}) {
        Fixture f(unpatched);
        f.services.started = started;
        f.services.compilerOutput.clear();
        f.Click();
        EXPECT_EQ(f.services.files[paths.SourceFile], patched);
        EXPECT_TRUE(f.ui.output.empty());
        EXPECT_EQ(f.ui.calls.back(), "ShowOutput(0)");
    }
}

TEST(PatchCommand, NameInStatusComesFromTheFileList) {
    Fixture f(unpatched);
    f.ui.entries[0].caption = "Other.pas";
    f.Click();
    EXPECT_EQ(f.ui.status, "Other.pas patched...");
}

TEST(PatchCommand, CompilerParametersQuoteTheUnitFolderOnlyWhenItHoldsABlank) {
    struct {
        std::string source, unit, expected;
    } cases[] = {
        {"C:\\BDS\\s.pas", "C:\\BDS\\lib\\WinHelpViewer.dcu",
         "\"C:\\BDS\\s.pas\" -Q -H -nC:\\BDS\\lib\\"},
        {"C:\\Program Files\\Borland\\BDS\\3.0\\s.pas",
         "C:\\Program Files\\Borland\\BDS\\3.0\\lib\\WinHelpViewer.dcu",
         "\"C:\\Program Files\\Borland\\BDS\\3.0\\s.pas\" -Q -H "
         "-n\"C:\\Program Files\\Borland\\BDS\\3.0\\lib\""},
        {"D:\\a\tb\\s.pas", "D:\\a\tb\\lib\\WinHelpViewer.dcu",
         "\"D:\\a\tb\\s.pas\" -Q -H -n\"D:\\a\tb\\lib\""},
        {"\\s.pas", "\\lib\\WinHelpViewer.dcu", "\"\\s.pas\" -Q -H -n\\lib\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompilerParameters(c.source, c.unit), c.expected);
}

// A click waiting in the queue at the first pump runs a whole second command there.
TEST(PatchCommand, ClickPendingAtFirstPumpRunsInsideAndTheFirstReadsItsResult) {
    static Fixture* current = nullptr;
    Fixture f(unpatched);
    current = &f;
    f.ui.answers = {false};
    f.ui.onPump = [](FakeView&) { current->Click(); };
    f.Click();
    // The inner click patched the file; the outer one then found it patched and was declined.
    EXPECT_EQ(f.services.files[paths.SourceFile], patched);
    EXPECT_EQ(f.ui.status, "patch not removed");
    EXPECT_TRUE(f.ui.output.empty());
}

} // namespace
