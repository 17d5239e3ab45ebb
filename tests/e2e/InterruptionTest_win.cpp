// A click on Patch that something else interrupts or meets, with the real program under Wine: the
// window closed or the program killed while the compiler runs, and the source held open for reading
// by another program (as the IDE or an indexer holds it). What the user sees, and what is on disk
// afterwards. The stand-in compiler waits (its setting wait=) until the case lets it go on, so the
// case acts while the compiler surely runs.
#include "e2e/RunningProgram_win.h"
#include "tools/harness/ReleaseEvent_win.h"

#include <tlhelp32.h>

#include <memory>

namespace {

const char* const PromptCaption = "Best\xE4tigen";
// The unit as the sample installation lays it out, before any compiler run.
const char* const Placeholder = "placeholder\r\n";

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

// The process of a window, as a task manager reaches it.
Handle ProcessOf(HWND window) {
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    return Handle(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, id),
        &CloseHandle);
}

// A program of that file name started by the given process; null when there is none.
Handle ChildOf(DWORD parentId, const std::string& fileName) {
    Handle found(nullptr, &CloseHandle);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parentId &&
            lstrcmpiA(entry.szExeFile, fileName.c_str()) == 0)
            found.reset(
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, entry.th32ProcessID));
    CloseHandle(snapshot);
    return found;
}

// The exit code once the process has ended within the ceiling; STILL_ACTIVE when it has not.
DWORD ExitCodeOnceEnded(HANDLE process) {
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, GenerousWaitMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    return code;
}

// The stand-in's bytes on its standard output for this source, as the capture file holds them: its
// first line with the OEM byte, every line closed by CR LF.
std::string StandinPrinted(const SampleInstallation& install, const std::string& sourceBytes) {
    std::string bytes = StandinTitle() + "\r\n";
    for (const std::string& line :
         StandinReport(install.SourceFile(), CountLines(sourceBytes), install.UnitFile()))
        bytes += line + "\r\n";
    return bytes;
}

// Closed by the user while the compiler runs: the click's handler waits for the compiler, so the
// close is taken once the run has ended, and the program then ends as after any close, with the run
// finished: the source patched, the unit rebuilt, no capture file left.
TEST(Interruptions, WindowClosedWhileTheCompilerRunsEndsTheProgramOnceTheRunIsDone) {
    struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } closes[] = {
        {"close box or Alt+F4", WM_SYSCOMMAND, SC_CLOSE},
        {"WM_CLOSE, as a shutdown or taskkill without /f sends it", WM_CLOSE, 0},
    };
    for (const auto& c : closes) {
        RunningProgram r;
        ReleaseEvent release("CompilerWait");
        ASSERT_TRUE(release.Ok()) << c.name;
        r.install.SetCompilerSettings("wait=" + release.Name());
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        Handle process = ProcessOf(r.program.Main());
        ASSERT_TRUE(process) << c.name << ": OpenProcess: error " << GetLastError();

        r.program.ClickPatch();
        ASSERT_TRUE(WaitFor([&] { return CompilerRuns(r.install) == 1; }))
            << c.name << ": the compiler never started";
        const HWND main = r.program.Main();
        PostMessageA(main, c.message, c.wParam, 0);
        // The close gets its chance before the compiler is let go. A program that took messages
        // while its compiler ran would take the close at once (its window gone, or the program
        // ended); one whose only thread waits for the compiler takes none, and the system reports
        // its window hung once it has taken none for a few seconds. A slow machine can at most
        // make a program that takes messages look hung (its fault then goes unseen); it never
        // makes a program that waits answer.
        const bool taken = WaitFor([&] {
            return WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0 || !IsWindow(main) ||
                   IsHungAppWindow(main);
        });
        EXPECT_TRUE(taken) << c.name << ": the window kept answering for the whole ceiling while "
                           << "the compiler waited; the program's one thread should be waiting for "
                           << "the compiler";
        EXPECT_EQ(WaitForSingleObject(process.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
            << c.name << ": the program ended while its compiler ran";
        EXPECT_TRUE(IsWindow(main)) << c.name << ": the window went while its compiler ran";
        release.Release();

        EXPECT_EQ(ExitCodeOnceEnded(process.get()), 0u)
            << c.name << ": exit code (259: still running after the ceiling)";
        EXPECT_FALSE(IsWindow(main)) << c.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample())) << c.name;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()),
                  StandinUnitContent(r.install.SourceFile(), PatchedSample()))
            << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 1) << c.name;
        EXPECT_EQ(EntriesOf(r.install.WorkFolder()), std::vector<std::string>{})
            << c.name << ": left in the program's current folder";
        EXPECT_EQ(EntriesOf(r.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"})
            << c.name;
    }
}

// Killed while the compiler runs: the compiler runs on and still holds the capture file, which
// the killed program made (in its current folder) and can no longer remove, and the installation's
// lock, which it inherited; the record of the rebuild the program owed stays beside the source. A
// new start in that folder names the owed rebuild; its click finds the installation busy and
// changes nothing; once the compiler has ended (and with it the lock), the next click takes the
// capture file over, rebuilds without asking, and removes both.
TEST(Interruptions, ProgramKilledWhileTheCompilerRunsLeavesItsCaptureFileToTheNextClick) {
    RunningProgram r;
    ReleaseEvent release("CompilerWait");
    ASSERT_TRUE(release.Ok());
    r.install.SetCompilerSettings("wait=" + release.Name());
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    const std::string capture = r.install.WorkFolder() + "Test.tmp";
    DWORD killedId = 0;
    GetWindowThreadProcessId(r.program.Main(), &killedId);
    Handle killed = ProcessOf(r.program.Main());
    ASSERT_TRUE(killed) << "OpenProcess: error " << GetLastError();

    r.program.ClickPatch();
    ASSERT_TRUE(WaitFor([&] { return CompilerRuns(r.install) == 1; }))
        << "the compiler never started";
    Handle compiler = ChildOf(killedId, "dcc32.exe");
    ASSERT_TRUE(compiler) << "no dcc32.exe started by the program";
    ASSERT_TRUE(TerminateProcess(killed.get(), 1)) << "error " << GetLastError();
    ASSERT_EQ(WaitForSingleObject(killed.get(), GenerousWaitMs), static_cast<DWORD>(WAIT_OBJECT_0));

    // The save comes before the compiler's start: the source is patched, its unit not yet
    // rebuilt, and the compiler still runs with the capture file as its output.
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.UnitFile()), Placeholder);
    EXPECT_EQ(EntriesOf(r.install.WorkFolder()), std::vector<std::string>{"Test.tmp"});
    EXPECT_EQ(WaitForSingleObject(compiler.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the compiler ended with the program";

    // The program's record of the rebuild it owed is left beside the source, and the lock file
    // with it: the compiler holds the lock the killed program took.
    EXPECT_EQ(ReadBytes(r.install.VclFolder() + "Quillmend.owed"), RecordOfAnApply);
    EXPECT_EQ(EntriesOf(r.install.VclFolder()),
              (std::vector<std::string>{"Quillmend.lock", "Quillmend.owed", "WinHelpViewer.pas"}));

    // Started again: the owed rebuild is named at start; the click finds the installation busy
    // while the compiler runs, and neither reads nor changes anything.
    ProgramDriver again(r.install.Program(), r.install.WorkFolder());
    ASSERT_TRUE(again.WaitForMainWindow()) << again.Error();
    EXPECT_EQ(again.Status(), "Ready (all files found)");
    EXPECT_EQ(again.Output(),
              "The unit of WinHelpViewer.pas is out of date; click Patch to rebuild it.\r\n");
    again.ClickPatch();
    EXPECT_EQ(again.AnswerErrorBox(), BusyText(r.install.SourceFile()));
    EXPECT_EQ(again.WaitForWindow(PromptCaption, 0), nullptr) << "the click asked";
    EXPECT_EQ(again.Status(), "");
    EXPECT_EQ(again.Output(), "");
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()))
        << "the source changed on the refused click";
    EXPECT_EQ(CompilerRuns(r.install), 1);
    EXPECT_EQ(EntriesOf(r.install.VclFolder()),
              (std::vector<std::string>{"Quillmend.lock", "Quillmend.owed", "WinHelpViewer.pas"}));
    // No offer to start again as administrator: that is for a refused access, not a held file.
    ExpectNoBoxShown(again, PromptCaption, "refused click");

    // Let go, the compiler ends as usual on the source as it stands: the patched one. Its output
    // stays in the capture file, which no one is left to remove. (Wine lets an ended process's
    // handles go a moment after its end is signalled: until then the file is still held.)
    release.Release();
    EXPECT_EQ(ExitCodeOnceEnded(compiler.get()), 0u) << "the compiler's exit code";
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));
    const std::string printed = StandinPrinted(r.install, PatchedSample());
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(capture) == printed; }))
        << "the capture file holds " << ReadBytes(capture);
    // Its end lets the lock go: the file goes with its last handle.
    EXPECT_TRUE(WaitFor([&] { return !Exists(r.install.VclFolder() + "Quillmend.lock"); }))
        << "the lock outlived the compiler";

    // The next click takes the capture file over and pays the rebuild: the pane shows its own
    // run alone, and the capture file and the record go.
    r.install.SetCompilerSettings("");
    again.ClickPatch();
    ASSERT_TRUE(again.WaitUntil([&] {
        return CompilerRuns(r.install) == 2 && !again.Output().empty() && !Exists(capture);
    })) << "the click after the compiler ended never showed its output";
    EXPECT_EQ(again.Status(), "owed rebuild of WinHelpViewer.pas...");
    EXPECT_EQ(again.Output(), StandinPaneText(r.install, PatchedSample()));
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));
    ExpectNoBoxShown(again, QuillmendTitle, "click after the compiler ended");
    EXPECT_EQ(EntriesOf(r.install.WorkFolder()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(r.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_TRUE(IsWindowVisible(again.Main()));
    EXPECT_EQ(again.Close(), 0u);
}

// Another program reads the source and keeps it open, letting others read it (as the IDE's editor
// or a search indexer does). The click reads it, but the save proves the source writable with no
// sharing before it writes anything, so any open handle refuses it, whatever it shares: read alone,
// write too, or delete as well. Once the other program lets go, the next click patches as usual.
TEST(Interruptions, SourceHeldOpenForReadingRefusesTheSaveUntilItIsLetGo) {
    struct {
        const char* name;
        DWORD sharing;
    } holders[] = {
        {"read sharing", FILE_SHARE_READ},
        {"read and write sharing", FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"read, write and delete sharing", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
    };
    for (const auto& c : holders) {
        RunningProgram r;
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        Handle held(CreateFileA(r.install.SourceFile().c_str(), GENERIC_READ, c.sharing, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                    &CloseHandle);
        ASSERT_NE(held.get(), INVALID_HANDLE_VALUE) << c.name << ": error " << GetLastError();

        r.program.ClickPatch();
        EXPECT_EQ(r.program.AnswerErrorBox(), "Datei \"" + r.install.SourceFile() +
                                                  "\" kann nicht erstellt werden. " +
                                                  SystemTextOf(ERROR_SHARING_VIOLATION) + ".")
            << c.name;
        EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << c.name;
        EXPECT_EQ(r.program.Output(), "") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << c.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), SampleUnitBytes())) << c.name;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()), Placeholder) << c.name;
        r.ExpectNothingLeftBehind(c.name);
        // No offer to start again as administrator: that is for a refused access, not a held file.
        ExpectNoBoxShown(r.program, PromptCaption, c.name);

        held.reset();
        ASSERT_TRUE(r.ClickAndWaitForCompiler(0)) << c.name << ": the click after the let-go";
        EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << c.name;
        r.ExpectPatchedAsUsual(c.name);
        r.ExpectStillRunningAndClose(c.name);
    }
}

} // namespace
