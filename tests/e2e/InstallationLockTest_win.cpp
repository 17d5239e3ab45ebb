// The real window and the real quillmend-cli.exe on one installation (the console finds it through
// the same RootDir): one change at a time. Whichever run holds the installation's lock, the other
// changes nothing until it is let go; the window never holds it while its prompt waits, and after
// Yes acts on the source as it is then. The stand-in compiler waits (its setting wait=) until the
// case lets it go on, so the case acts while a run surely holds the lock.
#include "cli/ConsoleRun_win.h"
#include "e2e/RunningProgram_win.h"
#include "tools/harness/ReleaseEvent_win.h"

namespace {

const char* const PromptCaption = "Best\xE4tigen";
const char* const BusyLastLine = "unchanged: busy: another run is changing this installation";
const char* const Placeholder = "placeholder\r\n";

// quillmend-cli started as a deployment tool starts it, in an empty current folder and with a
// temporary folder of its own, its two streams into files of the test (each run its own pair).
class Console {
  public:
    ChildProcess::Start StartOf(const std::string& arguments) {
        const std::string name = "run" + std::to_string(++runs_);
        return {"\"" + ProgramBeside("quillmend-cli.exe") + "\" " + arguments, Current(),
                EnvironmentWith({{"TEMP", Temp()}, {"TMP", Temp()}}), side_ / (name + "-out.txt"),
                side_ / (name + "-err.txt")};
    }
    // Waits for the run and all it started; its exit code and streams.
    ConsoleOutcome Run(const std::string& arguments) { return RunToEnd(StartOf(arguments)); }
    std::string Current() const { return side_ / "work\\"; }
    std::string Temp() const { return side_ / "temp\\"; }
    bool Ok() const { return MakeFolders(Current()) && MakeFolders(Temp()); }

  private:
    TempFolder side_{"lock-cli"};
    int runs_ = 0;
};

std::string Shown(const ConsoleOutcome& outcome) {
    return "exit " + std::to_string(outcome.exitCode) + "\nout:\n" + outcome.out + "err:\n" +
           outcome.err;
}

// A console run holds the lock from its read to its compiler's end: the click in between shows the
// busy text in the error display, clears the status line and touches nothing; the console's run
// ends as it would alone.
TEST(InstallationLock, ClickWhileAConsoleRunHoldsItShowsTheBusyTextAndChangesNothing) {
    RunningProgram r;
    ReleaseEvent release("ConsoleCompiler");
    ASSERT_TRUE(release.Ok());
    r.install.SetCompilerSettings("wait=" + release.Name());
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    Console console;
    ASSERT_TRUE(console.Ok());

    const ChildProcess::Start applyStart = console.StartOf("apply");
    ChildProcess apply(applyStart);
    ASSERT_EQ(apply.Failure(), "");
    ASSERT_TRUE(WaitWhileRunning(apply, [&] { return CompilerRuns(r.install) == 1; }))
        << "the console's compiler never started";
    // What the console has done so far: saved, and recorded the rebuild it owes.
    const std::string source = ReadBytes(r.install.SourceFile());
    EXPECT_TRUE(SameBytes(source, PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.OwedRecord()), RecordOfAnApply);
    const std::vector<std::string> held = {"Quillmend.lock", "Quillmend.owed", "WinHelpViewer.pas"};
    EXPECT_EQ(EntriesOf(r.install.VclFolder()), held);

    r.program.ClickPatch();
    EXPECT_EQ(r.program.AnswerErrorBox(), BusyText(r.install.SourceFile()));
    ExpectNoBoxShown(r.program, PromptCaption, "busy click");
    EXPECT_EQ(r.program.Status(), "");
    EXPECT_EQ(r.program.Output(), "");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), source));
    EXPECT_EQ(ReadBytes(r.install.OwedRecord()), RecordOfAnApply);
    EXPECT_EQ(ReadBytes(r.install.UnitFile()), Placeholder);
    EXPECT_EQ(EntriesOf(r.install.VclFolder()), held);
    EXPECT_EQ(CompilerRuns(r.install), 1);
    EXPECT_FALSE(apply.HasEnded()) << "the console ended before its compiler was let go";

    release.Release();
    const ConsoleOutcome outcome = OutcomeOf(apply, applyStart);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 0u) << Shown(outcome);
    EXPECT_EQ(LastLine(outcome.out), "changed: patch applied to " + r.install.SourceFile());
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));
    r.ExpectNothingLeftBehind("after the console's run");
    r.ExpectStillRunningAndClose("after the console's run");
}

// The window holds the lock from its read to its compiler's end. A console run that may not wait
// ends busy while it is held; one that waits (the default) goes on once it is let go, on the
// source as the window left it.
TEST(InstallationLock, ConsoleRunWhileTheWindowsCompilerRunsWaitsOrEndsBusy) {
    RunningProgram r;
    ReleaseEvent release("WindowCompiler");
    ASSERT_TRUE(release.Ok());
    r.install.SetCompilerSettings("wait=" + release.Name());
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    Console console;
    ASSERT_TRUE(console.Ok());

    r.program.ClickPatch();
    ASSERT_TRUE(WaitFor([&] { return CompilerRuns(r.install) == 1; }))
        << "the window's compiler never started";
    // What the window has done so far: saved, and recorded the rebuild it owes.
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.OwedRecord()), RecordOfAnApply);
    EXPECT_EQ(EntriesOf(r.install.VclFolder()),
              (std::vector<std::string>{"Quillmend.lock", "Quillmend.owed", "WinHelpViewer.pas"}));
    const FileTree before = FilesUnder(r.install.Root());

    DWORD endedRun = 0;
    for (const char* arguments : {"apply --wait 0", "remove --wait 0"}) {
        const ChildProcess::Start start = console.StartOf(arguments);
        ChildProcess run(start);
        ASSERT_EQ(run.Failure(), "") << arguments;
        endedRun = GetProcessId(run.Process());
        const ConsoleOutcome outcome = OutcomeOf(run, start);
        ASSERT_TRUE(outcome.ended) << arguments;
        EXPECT_EQ(outcome.exitCode, 8u) << arguments << ": " << Shown(outcome);
        EXPECT_EQ(LastLine(outcome.out), BusyLastLine) << arguments;
        EXPECT_EQ(outcome.err, BusyText(r.install.SourceFile()) + "\r\n") << arguments;
        EXPECT_EQ(ChangedFiles(before, FilesUnder(r.install.Root())), "") << arguments;
        EXPECT_EQ(EntriesOf(console.Current()), std::vector<std::string>{}) << arguments;
    }

    // A leftover of an ended run in the waiting run's temporary folder: it goes at the run's
    // start, before the lock is asked for, so its going shows that the run has begun.
    const std::string leftover =
        console.Temp() + "quillmend-cli-" + std::to_string(endedRun) + "-0123456789abcdef.tmp";
    ASSERT_TRUE(WriteBytes(leftover, "left by a killed run\r\n"));
    const ChildProcess::Start waitingStart = console.StartOf("remove");
    ChildProcess waiting(waitingStart);
    ASSERT_EQ(waiting.Failure(), "");
    ASSERT_TRUE(WaitWhileRunning(waiting, [&] { return !Exists(leftover); }))
        << "the waiting run never began";
    // The window's compiler still waits, so the window still holds the lock: the console, with
    // its default wait, waits for it.
    EXPECT_FALSE(waiting.HasEnded()) << "the console did not wait for the lock";
    EXPECT_EQ(ChangedFiles(before, FilesUnder(r.install.Root())), "");

    release.Release();
    const ConsoleOutcome outcome = OutcomeOf(waiting, waitingStart);
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 0u) << Shown(outcome);
    EXPECT_EQ(LastLine(outcome.out), "changed: patch removed from " + r.install.SourceFile());
    // The window's run ended first, as usual; the console then removed the change it had made.
    ASSERT_TRUE(r.program.WaitUntil([&] { return !r.program.Output().empty(); }));
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(r.program.Output(), StandinPaneText(r.install, PatchedSample()));
    ExpectNoBoxShown(r.program, QuillmendTitle, "after the release");
    EXPECT_EQ(CompilerRuns(r.install), 2);
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), RemovedSample()));
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), RemovedSample()));
    r.ExpectNothingLeftBehind("after both runs");
    r.ExpectStillRunningAndClose("after both runs");
}

// The prompt waits without the lock: a console run goes through meanwhile. What another program
// leaves in the source by the time of Yes decides: nothing is written, no compiler runs.
TEST(InstallationLock, YesActsOnTheSourceAsItIsWhenTheAnswerComes) {
    struct {
        const char* name;
        std::string replacement;
        std::string status;
    } cases[] = {
        {"the change removed by another program", RemovedSample(),
         "patch already removed from WinHelpViewer.pas"},
        {"replaced by a file of unknown shape", "unit Other;\r\n\r\ninterface\r\n\r\nend.\r\n",
         "Version not confirmed!"},
    };
    for (const auto& c : cases) {
        RunningProgram r(PatchedSample());
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        Console console;
        ASSERT_TRUE(console.Ok()) << c.name;

        r.program.ClickPatch();
        HWND prompt = r.program.WaitForWindow(PromptCaption);
        ASSERT_NE(prompt, nullptr) << c.name << ": no prompt";
        EXPECT_EQ(EntriesOf(r.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"})
            << c.name << ": the lock held while the prompt waits";
        const ConsoleOutcome outcome = console.Run("apply --wait 0");
        ASSERT_TRUE(outcome.ended) << c.name;
        EXPECT_EQ(outcome.exitCode, 0u) << c.name << ": " << Shown(outcome);
        EXPECT_EQ(LastLine(outcome.out), "unchanged: already patched") << c.name;

        ASSERT_TRUE(WriteBytes(r.install.SourceFile(), c.replacement)) << c.name;
        PostMessageA(prompt, WM_COMMAND, IDYES, 0);
        ASSERT_TRUE(r.program.WaitUntil([&] { return r.program.Status() == c.status; }))
            << c.name << ": status " << r.program.Status();
        EXPECT_TRUE(ProgramDriver::WaitGone(prompt)) << c.name;
        ExpectNoBoxShown(r.program, QuillmendTitle, c.name);
        EXPECT_EQ(r.program.Output(), "") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << c.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), c.replacement)) << c.name;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()), Placeholder) << c.name;
        r.ExpectNothingLeftBehind(c.name);
        r.ExpectStillRunningAndClose(c.name);
    }
}

} // namespace
