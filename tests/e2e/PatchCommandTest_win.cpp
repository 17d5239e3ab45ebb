// The whole job through the real window: click, prompt, files on disk, compiler run, output.
#include "e2e/SampleInstallation_win.h"
#include "patch/PatchSite.h"
#include "text/LineFormat.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/standin-compiler/StandinRules.h"
#include <gtest/gtest.h>

namespace {

const char* PromptCaption = "Best\xE4tigen";

std::string PatchedSample() {
    LineList lines = ParseLines(SampleUnitBytes());
    ApplyPatch(lines, LocatePatchSite(lines));
    return FormatLines(lines);
}

int CompilerRuns(const SampleInstallation& install) {
    const std::string log = ReadFileBytes(install.CompilerLog());
    int runs = 0;
    for (size_t at = log.find("[run]"); at != std::string::npos; at = log.find("[run]", at + 1))
        ++runs;
    return runs;
}

// The pane's text as the stand-in prints it for this source, first line mapped from OEM.
std::string ExpectedOutput(const SampleInstallation& install, const std::string& sourceBytes) {
    std::string title = StandinTitle();
    for (char& c : title)
        if (c == '\x81')
            c = '\xFC';
    std::string text = title + "\r\n";
    for (const std::string& line :
         StandinReport(install.SourceFile(), CountLines(sourceBytes), install.UnitFile()))
        text += line + "\r\n";
    return text;
}

struct Running {
    SampleInstallation install;
    ProgramDriver program;
    explicit Running(const std::string& root = "BDS", const std::string& source = SampleUnitBytes())
        : install(root), program(Start(install, source), install.WorkFolder()) {}
    static std::string Start(SampleInstallation& install, const std::string& source) {
        WriteFileBytes(install.SourceFile(), source);
        install.PointRegistryHere();
        return install.Program();
    }
    bool Ready() {
        return program.WaitForMainWindow() && program.Status() == "Ready (all files found)";
    }
    // Clicks and waits for the compiler's run to end and its output to show.
    bool ClickAndWaitForCompiler(int runsBefore) {
        program.ClickPatch();
        return program.WaitUntil([&] {
            return CompilerRuns(install) > runsBefore && !program.Output().empty() &&
                   !PathExists(install.WorkFolder() + "Test.tmp");
        });
    }
};

TEST(PatchCommandE2E, TwoClicksPatchThenRemoveOnYes) {
    Running r;
    ASSERT_TRUE(r.Ready()) << r.program.Error() << " status " << r.program.Status();

    ASSERT_TRUE(r.ClickAndWaitForCompiler(0)) << "first click did not finish";
    const std::string patched = PatchedSample();
    EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), patched);
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(ReadFileBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), patched));
    // The child is started in the source's folder; the system reports it without a closing
    // backslash.
    const std::string vclFolder = r.install.Root() + "source\\Win32\\vcl";
    EXPECT_EQ(ReadFileBytes(r.install.CompilerLog()),
              StandinLogBlock("\"" + r.install.CompilerFile() + "\" \"" + r.install.SourceFile() +
                                  "\" -Q -H -n" + r.install.Root() + "lib\\",
                              vclFolder));
    EXPECT_EQ(r.program.Output(), ExpectedOutput(r.install, patched));

    r.program.ClickPatch();
    HWND prompt = r.program.WaitForWindow(PromptCaption);
    ASSERT_NE(prompt, nullptr) << "no prompt on the second click";
    EXPECT_EQ(r.program.Status(), "");
    EXPECT_EQ(r.program.Output(), "");
    // The lone CR of the question starts a second line of the prompt.
    EXPECT_EQ(ProgramDriver::DialogText(prompt), "File is always patched!\r\nRemove Patch?");
    PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(r.program.WaitUntil(
        [&] { return CompilerRuns(r.install) == 2 && !r.program.Output().empty(); }));
    const std::string original = SampleUnitBytes();
    EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), original);
    EXPECT_EQ(r.program.Status(), "patch removed from WinHelpViewer.pas...");
    EXPECT_EQ(ReadFileBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), original));
    EXPECT_EQ(r.program.Close(), 0u);
}

TEST(PatchCommandE2E, DeclinedPromptWritesAndRunsNothing) {
    struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } answers[] = {
        {"No button", WM_COMMAND, IDNO},
        {"Esc", WM_COMMAND, IDCANCEL},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const auto& a : answers) {
        Running r("BDS", PatchedSample());
        ASSERT_TRUE(r.Ready()) << a.name << ": " << r.program.Error();
        const std::string before = ReadFileBytes(r.install.SourceFile());
        r.program.ClickPatch();
        HWND prompt = r.program.WaitForWindow(PromptCaption);
        ASSERT_NE(prompt, nullptr) << a.name;
        PostMessageA(prompt, a.message, a.wParam, 0);
        ASSERT_TRUE(r.program.WaitUntil([&] { return r.program.Status() == "patch not removed"; }))
            << a.name << ": status " << r.program.Status();
        EXPECT_TRUE(ProgramDriver::WaitGone(prompt)) << a.name;
        EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), before) << a.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << a.name;
        EXPECT_EQ(r.program.Output(), "") << a.name;
    }
}

TEST(PatchCommandE2E, UnrecognisedFileIsLeftByteForByte) {
    const std::string odd = "unit Other;\n\ninterface\r\nimplementation\rend.";
    Running r("BDS", odd);
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    r.program.ClickPatch();
    ASSERT_TRUE(r.program.WaitUntil([&] { return r.program.Status() == "Version not confirmed!"; }))
        << r.program.Status();
    EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), odd);
    EXPECT_EQ(CompilerRuns(r.install), 0);
    EXPECT_EQ(r.program.Output(), "");
}

TEST(PatchCommandE2E, ReadOnlySourceShowsTheCreateErrorAndStaysUnpatched) {
    Running r;
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(SetFileAttributesA(r.install.SourceFile().c_str(), FILE_ATTRIBUTE_READONLY));
    r.program.ClickPatch();
    HWND box = r.program.WaitForWindow(QuillmendTitle);
    ASSERT_NE(box, nullptr) << "no error display";
    const std::string text = ProgramDriver::DialogText(box);
    const std::string start =
        "Datei \"" + r.install.SourceFile() + "\" kann nicht erstellt werden. ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    r.program.Settle();
    EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), SampleUnitBytes());
    EXPECT_EQ(CompilerRuns(r.install), 0);
    EXPECT_EQ(r.program.Output(), "");
    SetFileAttributesA(r.install.SourceFile().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(PatchCommandE2E, CompilerGoneAfterStartShowsTheRunnerBox) {
    Running r;
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(DeleteFileA(r.install.CompilerFile().c_str()));
    r.program.ClickPatch();
    HWND box = r.program.WaitForWindow("RunCaptured Error");
    ASSERT_NE(box, nullptr) << "no runner box";
    EXPECT_FALSE(ProgramDriver::DialogText(box).empty());
    EXPECT_FALSE(ProgramDriver::HasIcon(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    r.program.Settle();
    EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), PatchedSample());
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(r.program.Output(), "");
    EXPECT_FALSE(PathExists(r.install.WorkFolder() + "Test.tmp"));
}

TEST(PatchCommandE2E, RootWithBlanksPassesTheUnitFolderQuoted) {
    Running r("Program Files\\Borland\\BDS\\3.0");
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(r.ClickAndWaitForCompiler(0));
    std::string lib = r.install.Root() + "lib";
    EXPECT_EQ(ReadFileBytes(r.install.CompilerLog()),
              StandinLogBlock("\"" + r.install.CompilerFile() + "\" \"" + r.install.SourceFile() +
                                  "\" -Q -H -n\"" + lib + "\"",
                              r.install.Root() + "source\\Win32\\vcl"));
    EXPECT_EQ(ReadFileBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));
}

TEST(PatchCommandE2E, CompilerPrintingNothingOrBlankLinesLeavesThePaneEmpty) {
    for (const char* settings : {"mode=silent", "mode=blank", "mode=stderr"}) {
        Running r;
        r.install.SetCompilerSettings(settings);
        ASSERT_TRUE(r.Ready()) << settings << ": " << r.program.Error();
        r.program.ClickPatch();
        ASSERT_TRUE(r.program.WaitUntil([&] {
            return CompilerRuns(r.install) == 1 &&
                   !PathExists(r.install.WorkFolder() + "Test.tmp") &&
                   ReadFileBytes(r.install.UnitFile()) != "placeholder\r\n";
        })) << settings;
        EXPECT_EQ(r.program.Output(), "") << settings;
        EXPECT_EQ(ReadFileBytes(r.install.SourceFile()), PatchedSample()) << settings;
    }
}

} // namespace
