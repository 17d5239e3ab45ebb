// The whole job through the real window: click, prompt, files on disk, compiler run, output.
#include "e2e/RunningProgram_win.h"
#include <gtest/gtest.h>

namespace {

// The hex escape ends at the t, which is no hex digit, so \xE4 stays the single byte of the
// a-umlaut in the Western ANSI code page.
const char* PromptCaption = "Best\xE4tigen";

// One program instance carries both clicks: the second finds the source that the first one patched
// on disk, which is why it asks before it acts. The halves can't be swapped or run apart.
TEST(PatchCommandE2E, TwoClicksPatchThenRemoveOnYes) {
    RunningProgram r;
    ASSERT_TRUE(r.Ready()) << r.program.Error() << " status " << r.program.Status();

    ASSERT_TRUE(r.ClickAndWaitForCompiler(0)) << "first click did not finish";
    const std::string patched = PatchedSample();
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), patched));
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(ReadBytes(r.install.UnitFile()), StandinUnitContent(r.install.SourceFile(), patched));
    // The child is started in the source's folder; the system reports it without a closing
    // backslash.
    const std::string vclFolder = r.install.Root() + "source\\Win32\\vcl";
    // The root already ends in a backslash and holds no blank here, so the unit folder follows -n
    // without quotes and keeps its closing backslash. RootWithBlanksPassesTheUnitFolderQuoted
    // covers the other form.
    EXPECT_EQ(ReadBytes(r.install.CompilerLog()),
              StandinLogBlock("\"" + r.install.CompilerFile() + "\" \"" + r.install.SourceFile() +
                                  "\" -Q -H -n" + r.install.Root() + "lib\\",
                              vclFolder));
    EXPECT_EQ(r.program.Output(), StandinPaneText(r.install, patched));
    ExpectNoBoxShown(r.program, QuillmendTitle, "first click");

    // A plain click, without waiting for the compiler: no second run can start until the prompt is
    // answered.
    r.program.ClickPatch();
    HWND prompt = r.program.WaitForWindow(PromptCaption);
    ASSERT_NE(prompt, nullptr) << "no prompt on the second click";
    // The click clears the first run's status and output before it asks. The wait below relies on
    // this: text in the pane can then come from the second run alone.
    EXPECT_EQ(r.program.Status(), "");
    EXPECT_EQ(r.program.Output(), "");
    // The lone CR of the question starts a second line of the prompt.
    EXPECT_EQ(BoxText(prompt), "File is always patched!\r\nRemove Patch?");
    // Posted, not sent: the call returns at once and leaves the prompt's own message loop to
    // handle the answer.
    PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    // The log keeps the first click's run, so the second shows as a count of 2.
    ASSERT_TRUE(r.program.WaitUntil(
        [&] { return CompilerRuns(r.install) == 2 && !r.program.Output().empty(); }));
    const std::string removed = RemovedSample();
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), removed));
    EXPECT_EQ(r.program.Status(), "patch removed from WinHelpViewer.pas...");
    EXPECT_EQ(ReadBytes(r.install.UnitFile()), StandinUnitContent(r.install.SourceFile(), removed));
    EXPECT_EQ(r.program.Output(), StandinPaneText(r.install, removed));
    ExpectNoBoxShown(r.program, QuillmendTitle, "second click");
    EXPECT_EQ(r.program.Close(), 0u);
}

// The source is laid out already patched, so the first click leads straight to the prompt. Each
// answer gets a fresh installation and program, which keeps the expected run count at 0 in every
// round.
TEST(PatchCommandE2E, DeclinedPromptWritesAndRunsNothing) {
    struct {
        const char* name;
        UINT message;
        // The message's parameter: a button's command for the first two (Windows dialogs turn Esc
        // into IDCANCEL), the system menu's close command for the last.
        WPARAM wParam;
    } answers[] = {
        {"No button", WM_COMMAND, IDNO},
        {"Esc", WM_COMMAND, IDCANCEL},
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
    };
    for (const auto& a : answers) {
        RunningProgram r(PatchedSample());
        ASSERT_TRUE(r.Ready()) << a.name << ": " << r.program.Error();
        const std::string before = ReadBytes(r.install.SourceFile());
        r.program.ClickPatch();
        HWND prompt = r.program.WaitForWindow(PromptCaption);
        ASSERT_NE(prompt, nullptr) << a.name;
        PostMessageA(prompt, a.message, a.wParam, 0);
        // The status is the sign that the click has run to its end. Checked earlier, an untouched
        // source and a run count of 0 would prove nothing.
        ASSERT_TRUE(r.program.WaitUntil([&] { return r.program.Status() == "patch not removed"; }))
            << a.name << ": status " << r.program.Status();
        EXPECT_TRUE(ProgramDriver::WaitGone(prompt)) << a.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), before)) << a.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << a.name;
        EXPECT_EQ(r.program.Output(), "") << a.name;
    }
}

TEST(PatchCommandE2E, UnrecognisedFileIsLeftByteForByte) {
    // Mixes lone LF, CRLF and a lone CR and ends without a line break, so that a save which evened
    // out line ends would show as changed bytes.
    const std::string odd = "unit Other;\n\ninterface\r\nimplementation\rend.";
    RunningProgram r(odd);
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    r.program.ClickPatch();
    ASSERT_TRUE(r.program.WaitUntil([&] { return r.program.Status() == "Version not confirmed!"; }))
        << r.program.Status();
    ExpectNoBoxShown(r.program, QuillmendTitle, "unrecognised");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), odd));
    EXPECT_EQ(CompilerRuns(r.install), 0);
    EXPECT_EQ(r.program.Output(), "");
    r.ExpectNothingLeftBehind("unrecognised");
    r.ExpectStillRunningAndClose("unrecognised");
}

TEST(PatchCommandE2E, ReadOnlySourceShowsTheCreateErrorAndStaysUnpatched) {
    RunningProgram r;
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    // Set after the start, so that the refusal meets the click's save and not the search for the
    // files.
    ASSERT_TRUE(SetFileAttributesA(r.install.SourceFile().c_str(), FILE_ATTRIBUTE_READONLY));
    r.program.ClickPatch();
    HWND box = r.program.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no error display";
    // The status names the patch while the error box is still open, so it is no proof of a save;
    // the comparison of the source's bytes below is.
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    // The save proves first that it may write the source: a read-only file denies the access.
    EXPECT_EQ(r.program.AnswerBox(box), "Datei \"" + r.install.SourceFile() +
                                            "\" kann nicht erstellt werden. " +
                                            SystemTextOf(ERROR_ACCESS_DENIED) + ".");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), SampleUnitBytes()));
    EXPECT_EQ(CompilerRuns(r.install), 0);
    EXPECT_EQ(r.program.Output(), "");
    r.ExpectNothingLeftBehind("read-only source");
    r.ExpectStillRunningAndClose("read-only source");
    // Windows refuses to delete a file that is read-only, so the attribute comes off before r goes
    // out of scope.
    SetFileAttributesA(r.install.SourceFile().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(PatchCommandE2E, CompilerGoneAfterStartShowsTheRunnerBox) {
    RunningProgram r;
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    // Deleted after the start, which therefore still finds the compiler; the failure comes when
    // the click tries to run it.
    ASSERT_TRUE(DeleteFileA(r.install.CompilerFile().c_str()));
    r.program.ClickPatch();
    HWND box = r.program.WaitForWindow("RunCaptured Error");
    ASSERT_NE(box, nullptr) << "no runner box";
    EXPECT_FALSE(BoxHasIcon(box));
    // The system's text alone, as the start of the program failed: no period added.
    EXPECT_EQ(r.program.AnswerBox(box), SystemTextOf(ERROR_FILE_NOT_FOUND));
    // The save comes before the compiler's start and is not undone when that start fails: source
    // patched, unit still the old one.
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(r.program.Output(), "");
    ExpectNoBoxShown(r.program, QuillmendTitle, "compiler gone");
    // The new source was never compiled: owed, and named as a failed compiler's, so that the next
    // click acts as written instead of only trying the compiler again.
    r.ExpectRebuildOwed("patched\r\ncompiler failed\r\nunit: not patched\r\n", "compiler gone");
    r.ExpectStillRunningAndClose("compiler gone");
}

TEST(PatchCommandE2E, RootWithBlanksPassesTheUnitFolderQuoted) {
    RunningProgram r(SampleUnitBytes(), "", "Program Files\\Borland\\BDS\\3.0");
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(r.ClickAndWaitForCompiler(0));
    // Without the closing backslash: directly before the closing quote, it would be read as an
    // escaped quote under the usual Windows argument rules.
    std::string lib = r.install.Root() + "lib";
    EXPECT_EQ(ReadBytes(r.install.CompilerLog()),
              StandinLogBlock("\"" + r.install.CompilerFile() + "\" \"" + r.install.SourceFile() +
                                  "\" -Q -H -n\"" + lib + "\"",
                              r.install.Root() + "source\\Win32\\vcl"));
    r.ExpectPatchedAsUsual("root with blanks");
    r.ExpectStillRunningAndClose("root with blanks");
}

TEST(PatchCommandE2E, CompilerPrintingNothingOrBlankLinesLeavesThePaneEmpty) {
    for (const char* settings : {"mode=silent", "mode=blank", "mode=stderr"}) {
        RunningProgram r(SampleUnitBytes(), settings);
        ASSERT_TRUE(r.Ready()) << settings << ": " << r.program.Error();
        r.program.ClickPatch();
        // The pane stays empty in these modes and can't signal the end. Three other signs stand
        // in: one logged run, no Test.tmp in the working folder, and a unit that no longer holds
        // its placeholder.
        ASSERT_TRUE(r.program.WaitUntil([&] {
            return CompilerRuns(r.install) == 1 && !Exists(r.install.WorkFolder() + "Test.tmp") &&
                   ReadBytes(r.install.UnitFile()) != "placeholder\r\n";
        })) << settings;
        EXPECT_EQ(r.program.Output(), "") << settings;
        EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << settings;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample())) << settings;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()),
                  StandinUnitContent(r.install.SourceFile(), PatchedSample()))
            << settings;
        ExpectNoBoxShown(r.program, QuillmendTitle, settings);
        r.ExpectNothingLeftBehind(settings);
        r.ExpectStillRunningAndClose(settings);
    }
}

// The longest path a source may have (MAX_PATH less the closing null: 259 characters), made so by
// a long root folder's name: the save's temporary file beside it must be no longer.
TEST(PatchCommandE2E, SourceAtThePathLimitIsFoundAndPatched) {
    TempFolder base("pathlimit");
    const std::string below = "\\source\\Win32\\vcl\\WinHelpViewer.pas";
    const std::size_t limit = MAX_PATH - 1;
    // The lengths are unsigned, so a longer base would wrap the subtraction below to a huge count.
    // Being strictly less also leaves at least one R to add.
    ASSERT_LT(base.Path().size() + below.size(), limit) << base.Path();
    // The part below the root has 35 characters, its leading backslash being the one that closes
    // the root. With a base of 60, that makes 259 - 60 - 35 = 164 letters R, a root of 225 and a
    // source path of 225 + 34 = 259.
    const std::string root =
        base.Path() + std::string(limit - base.Path().size() - below.size(), 'R') + "\\";
    const std::string source = root + "source\\Win32\\vcl\\WinHelpViewer.pas";
    ASSERT_EQ(source.size(), limit) << source;
    ASSERT_EQ(LayOutSampleInstallation(root), "");
    ASSERT_EQ(PointRootDirAt(root), "");
    // Takes the key away on every way out from here on, a failed ASSERT's return included. Locals
    // go in reverse order, so the program is gone before the key is, and the base folder goes
    // last.
    struct KeyRemoved {
        ~KeyRemoved() { RemoveInstallKey(); }
    } keyRemoved;
    const std::string log = root + "lib\\standin_log.txt";
    // The installation is laid out by hand here, without RunningProgram, so the log is searched
    // directly. With a single click, one mark is enough.
    const auto compilerRan = [&] { return ReadBytes(log).find("[run]") != std::string::npos; };

    TempFolder work("pathlimit-work");
    ProgramDriver program(ProgramBeside("quillmend.exe"), work.Path());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    EXPECT_EQ(program.Entries(),
              (std::vector<ListEntry>{
                  {"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}}));
    EXPECT_EQ(program.Status(), "Ready (all files found)");
    ASSERT_TRUE(program.PatchEnabled());

    program.ClickPatch();
    ASSERT_TRUE(program.WaitUntil([&] {
        return compilerRan() && !program.Output().empty() && !Exists(work / "Test.tmp");
    })) << "the click never showed the compiler's output; status "
        << program.Status();
    ExpectNoBoxShown(program, QuillmendTitle, "source at the path limit");
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_TRUE(SameBytes(ReadBytes(source), PatchedSample()));
    EXPECT_EQ(ReadBytes(root + "lib\\WinHelpViewer.dcu"),
              StandinUnitContent(source, PatchedSample()));
    // The source stands alone in its folder: neither the save's temporary file nor a record of an
    // owed rebuild is left beside it.
    EXPECT_EQ(EntriesOf(root + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(program.Close(), 0u);
}

} // namespace
