// Faults around one click on Patch: the disk, other processes, the current folder and the
// compiler. Each case shows what the user sees and that nothing is lost: the source holds either
// its old bytes or exactly the patched text, nothing is left behind, and the program runs on.
#include "e2e/RunningProgram_win.h"
#include "tools/harness/FailingReads_win.h"

#include <optional>

namespace {

TEST(Faults, DiskFullDuringTheSaveKeepsTheOldSource) {
    const std::string tiny = SessionFolder("QUILLMEND_TINYFS");
    if (tiny.empty())
        GTEST_SKIP() << "no tiny file system: QUILLMEND_TINYFS is empty (the session could not "
                        "mount one; it needs root)";
    // The whole installation on a file system of 64 kB: a source of 40 kB fits once, but not a
    // second time beside itself. The compiler is a placeholder: a failed save never starts it.
    SampleInstallation elsewhere; // the work folder and the registry clean-up
    const std::string rootWin = tiny + "qm-full-" + std::to_string(GetCurrentProcessId()) + "\\";
    for (const char* folder :
         {"", "source\\", "source\\Win32\\", "source\\Win32\\vcl\\", "lib\\", "bin\\"})
        ASSERT_TRUE(CreateDirectoryA((rootWin + folder).c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS)
            << rootWin << folder << ": error " << GetLastError();
    std::string source;
    while (source.size() < 40000)
        source += "// filler line that makes the unit large enough to fill the disk\r\n";
    source += SampleUnitBytes();
    const std::string sourcePath = rootWin + "source\\Win32\\vcl\\WinHelpViewer.pas";
    WriteBytes(sourcePath, source);
    WriteBytes(rootWin + "lib\\WinHelpViewer.dcu", "placeholder\r\n");
    WriteBytes(rootWin + "bin\\dcc32.exe", "placeholder");
    ASSERT_EQ(ReadBytes(sourcePath), source) << "the source did not fit on " << tiny;
    SampleInstallation::SetRootDir(REG_SZ, rootWin.c_str(), static_cast<DWORD>(rootWin.size() + 1));

    ProgramDriver program(elsewhere.Program(), elsewhere.WorkFolder());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    ASSERT_EQ(program.Status(), "Ready (all files found)");
    program.ClickPatch();
    EXPECT_EQ(program.AnswerErrorBox(), "Stream-Schreibfehler.");
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(program.Output(), "");
    EXPECT_TRUE(SameBytes(ReadBytes(sourcePath), source)) << "the source changed on a failed save";
    EXPECT_EQ(EntriesOf(rootWin + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_FALSE(Exists(elsewhere.WorkFolder() + "Test.tmp"));
    // The placeholder compiler is no program: had the click tried to start it, the runner's box
    // would be up.
    ExpectNoBoxShown(program, "RunCaptured Error", "disk full");
    ExpectNoBoxShown(program, QuillmendTitle, "disk full");
    EXPECT_TRUE(IsWindowVisible(program.Main()));
    EXPECT_EQ(program.Close(), 0u);

    for (const char* file :
         {"source\\Win32\\vcl\\WinHelpViewer.pas", "lib\\WinHelpViewer.dcu", "bin\\dcc32.exe"})
        DeleteFileA((rootWin + file).c_str());
    for (const char* folder :
         {"source\\Win32\\vcl\\", "source\\Win32\\", "source\\", "lib\\", "bin\\", ""})
        RemoveDirectoryA((rootWin + folder).c_str());
}

TEST(Faults, SourceOpenElsewhereOrGoneIsAnOpenErrorAndChangesNothing) {
    struct {
        const char* name;
        bool deleteIt;     // else: held open without sharing by this process
        DWORD systemError; // whose text the error display ends with
    } cases[] = {
        {"held open without sharing", false, ERROR_SHARING_VIOLATION},
        {"deleted after start-up", true, ERROR_FILE_NOT_FOUND},
    };
    for (const auto& c : cases) {
        RunningProgram r;
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.deleteIt)
            ASSERT_TRUE(DeleteFileA(r.install.SourceFile().c_str())) << c.name;
        else
            held = CreateFileA(r.install.SourceFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_TRUE(c.deleteIt || held != INVALID_HANDLE_VALUE) << c.name;

        r.program.ClickPatch();
        EXPECT_EQ(r.program.AnswerErrorBox(), "Datei " + r.install.SourceFile() +
                                                  " kann nicht ge\xF6"
                                                  "ffnet werden. " +
                                                  SystemTextOf(c.systemError) + ".")
            << c.name;
        EXPECT_EQ(r.program.Status(), "") << c.name;
        EXPECT_EQ(r.program.Output(), "") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << c.name;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (c.deleteIt) {
            EXPECT_FALSE(Exists(r.install.SourceFile())) << c.name << ": the source came back";
            EXPECT_TRUE(EntriesOf(r.install.VclFolder()).empty()) << c.name;
            EXPECT_FALSE(Exists(r.install.WorkFolder() + "Test.tmp")) << c.name;
        } else {
            EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), SampleUnitBytes())) << c.name;
            r.ExpectNothingLeftBehind(c.name);
            // Once the other program lets go, the same window does the job as usual.
            EXPECT_TRUE(r.ClickAndWaitForCompiler(0)) << c.name << ": second click";
            EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << c.name;
            r.ExpectPatchedAsUsual(c.name);
        }
        r.ExpectStillRunningAndClose(c.name);
    }
}

// The source is there and opens, and its bytes do not come, as on a failing disk or a dropped
// share: the installation lies on the session's failfs, which fails the source's reads from the
// click on.
TEST(Faults, SourceThatCannotBeReadIsAReadErrorAndChangesNothing) {
    if (FailFsRoot().empty())
        GTEST_SKIP() << "no file system whose reads fail: " << FailFsVariable
                     << " is not set (the session mounts tools/failfs and sets it)";
    SampleInstallation install("BDS", FailFsRoot());
    ASSERT_TRUE(install.Ok());
    install.PointRegistryHere();
    const FileTree before = FilesUnder(install.Root());

    ProgramDriver program(install.Program(), install.WorkFolder());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    ASSERT_EQ(program.Status(), "Ready (all files found)");
    std::optional<FailingReads> failing(std::in_place,
                                        std::vector<std::string>{install.SourceFile()});
    ASSERT_EQ(failing->Failure(), "");
    program.ClickPatch();
    // The program's own fixed text: the system's reason for the failed read is not in it.
    EXPECT_EQ(program.AnswerErrorBox(), "Stream-Lesefehler.");
    EXPECT_EQ(program.Status(), "");
    EXPECT_EQ(program.Output(), "");
    ExpectNoBoxShown(program, "RunCaptured Error", "read error");
    ExpectNoBoxShown(program, QuillmendTitle, "read error");
    EXPECT_TRUE(IsWindowVisible(program.Main()));
    EXPECT_EQ(program.Close(), 0u);

    // Read back once the file system lets the reads through: nothing was written.
    failing.reset();
    EXPECT_EQ(ChangedFiles(before, FilesUnder(install.Root())), "");
    EXPECT_EQ(CompilerRuns(install), 0);
    EXPECT_EQ(EntriesOf(install.WorkFolder()), std::vector<std::string>{});
}

TEST(Faults, UnwritableCurrentFolderReportsTheCaptureFileBeforeTheSave) {
    // A folder of the session's that the program may read but not write.
    const std::string folder = SessionFolder("QUILLMEND_READONLY_FOLDER");
    if (folder.empty())
        GTEST_SKIP() << "QUILLMEND_READONLY_FOLDER is not set (the Wine session makes that folder)";
    const std::string probe = folder + "qm-probe.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileA(probe.c_str());
        FAIL() << folder << " is writable: Wine runs with the rights to ignore file modes";
    }

    SampleInstallation install;
    install.PointRegistryHere();
    ProgramDriver program(install.Program(), folder);
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    ASSERT_EQ(program.Status(), "Ready (all files found)");
    program.ClickPatch();
    // The capture file is proved creatable as it will be made: for writing, in a folder that
    // denies it.
    EXPECT_EQ(program.AnswerErrorBox(), "Datei \"" + folder +
                                            "Test.tmp\" kann nicht erstellt werden. " +
                                            SystemTextOf(ERROR_ACCESS_DENIED) + ".");
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(program.Output(), "");
    // The capture file is tried before the save, so no source is left patched without a rebuilt
    // unit; the compiler never ran without a capture file.
    EXPECT_TRUE(SameBytes(ReadBytes(install.SourceFile()), SampleUnitBytes()));
    EXPECT_EQ(CompilerRuns(install), 0);
    EXPECT_FALSE(Exists(folder + "Test.tmp"));
    EXPECT_EQ(EntriesOf(install.Root() + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(program.Close(), 0u);
}

// True once nobody holds the file open any more (or it is gone).
bool NoOneHolds(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return true;
}

// The compiler leaves a process behind that still holds its standard output, so the capture file
// cannot be read back after the compiler has ended with 0: the change stands, its rebuild is paid
// (the record goes), the pane stays empty and the open error is shown. The process that holds the
// capture was started by the compiler and holds the installation's lock with it, so a click
// meanwhile is told the installation is busy; once it lets go, the next click is as ever.
TEST(Faults, CaptureHeldPastTheCompilersEndIsAnOpenErrorAfterTheSave) {
    // The stand-in's holder waits for this event; it is set on every way out of the test.
    const std::string holdEvent = "QuillmendHoldOutput-" + std::to_string(GetCurrentProcessId());
    struct Release {
        HANDLE event;
        ~Release() {
            if (event) {
                SetEvent(event);
                CloseHandle(event);
            }
        }
    } release{CreateEventA(nullptr, TRUE, FALSE, holdEvent.c_str())};
    ASSERT_NE(release.event, nullptr) << "CreateEventA: error " << GetLastError();

    RunningProgram r(SampleUnitBytes(), "hold=" + holdEvent);
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    const std::string capture = r.install.WorkFolder() + "Test.tmp";
    r.program.ClickPatch();
    HWND box = r.program.WaitForErrorBox();
    ASSERT_NE(box, nullptr) << "no error display";
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(r.program.AnswerBox(box), "Datei " + capture +
                                            " kann nicht ge\xF6"
                                            "ffnet werden. " +
                                            SystemTextOf(ERROR_SHARING_VIOLATION) + ".");
    EXPECT_EQ(r.program.Output(), "");
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(CompilerRuns(r.install), 1);
    EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample()));
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));
    EXPECT_TRUE(Exists(capture)) << "the capture file went while it was held";
    // The compiler ended with 0: nothing is owed.
    EXPECT_FALSE(Exists(r.install.VclFolder() + "Quillmend.owed"));

    // The holder still holds the lock it inherited: a click changes nothing.
    r.program.ClickPatch();
    EXPECT_EQ(r.program.AnswerErrorBox(),
              "Another run of Quillmend is changing this installation: " + r.install.SourceFile() +
                  ". Nothing was changed; try again when it has finished.");
    EXPECT_EQ(r.program.WaitForWindow("Best\xE4tigen", 0), nullptr) << "the busy click asked";
    EXPECT_EQ(CompilerRuns(r.install), 1);

    // Let go, the next click takes the capture file over and acts as ever: it asks, and Yes takes
    // the change out and rebuilds.
    SetEvent(release.event);
    ASSERT_TRUE(r.program.WaitUntil([&] { return NoOneHolds(capture); }))
        << "the stand-in's holder never let go of " << capture;
    ASSERT_TRUE(r.program.WaitUntil([&] {
        return !Exists(r.install.VclFolder() + "Quillmend.lock");
    })) << "the lock outlived its last holder";
    r.install.SetCompilerSettings("");
    r.program.ClickPatch();
    HWND prompt = r.program.WaitForWindow("Best\xE4tigen");
    ASSERT_NE(prompt, nullptr) << "the click after the holder let go did not ask";
    PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(r.program.WaitUntil([&] {
        return CompilerRuns(r.install) == 2 && !r.program.Output().empty() && !Exists(capture);
    })) << "the removal's output never showed";
    r.ExpectRemovedAndShown("removal");
    r.ExpectNothingLeftBehind("removal");
    r.ExpectStillRunningAndClose("removal");
}

// What the stand-in prints after its report with mode=big: numbered lines of its own until the
// megabytes are reached.
std::string StandinBigLines(int megabytes) {
    const std::size_t total = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    std::string text;
    text.reserve(total + 100);
    for (long long number = 1; text.size() < total; ++number)
        text += "stand-in output line " + std::to_string(number) +
                " ..................................................\r\n";
    return text;
}

TEST(Faults, CompilerOutcomesShowItsOutputAndLeaveThePatchedSource) {
    struct {
        const char* settings;
        int bigMegabytes; // lines the stand-in adds after its report; 0: none
        bool owed;        // the compiler failed: the rebuild stays owed
    } cases[] = {
        // Its output shown as for exit code 0.
        {"exit=1", 0, true},
        {"mode=big\nbig=50", 50, false},
    };
    for (const auto& c : cases) {
        RunningProgram r(SampleUnitBytes(), c.settings);
        ASSERT_TRUE(r.Ready()) << c.settings << ": " << r.program.Error();
        r.program.ClickPatch();
        // 50 MB through the capture file into the pane is the largest job of any case: a minute
        // or two alone, several times that under emulation or beside a full machine, so it gets
        // three of the ordinary ceiling (the test program's CTest ceiling is 900 s).
        ASSERT_TRUE(r.program.WaitUntil(
            [&] {
                return CompilerRuns(r.install) == 1 && !r.program.Output().empty() &&
                       !Exists(r.install.WorkFolder() + "Test.tmp");
            },
            3 * GenerousWaitMs))
            << c.settings << ": the output never showed";
        std::string expected = StandinPaneText(r.install, PatchedSample());
        if (c.bigMegabytes > 0)
            expected += StandinBigLines(c.bigMegabytes);
        EXPECT_TRUE(SameBytes(r.program.Output(), expected)) << c.settings;
        EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << c.settings;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), PatchedSample())) << c.settings;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()),
                  StandinUnitContent(r.install.SourceFile(), PatchedSample()))
            << c.settings;
        ExpectNoBoxShown(r.program, QuillmendTitle, c.settings);
        if (c.owed)
            r.ExpectRebuildOwed("patched\r\ncompiler failed\r\nunit: not patched\r\n", c.settings);
        else
            r.ExpectNothingLeftBehind(c.settings);
        r.ExpectStillRunningAndClose(c.settings);
    }
}

// After a compiler that failed the change can always be taken out: the next click asks, Yes takes
// the change out and runs the compiler again (it fails again here), and the record names the state
// the source now holds. No click is ever turned into a rebuild alone that fails for as long as
// the compiler does.
TEST(Faults, ClickAfterAFailedCompilerAsksAndYesTakesTheChangeOut) {
    RunningProgram r(SampleUnitBytes(), "exit=1");
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(r.ClickAndWaitForCompiler(0)) << "the first click did not finish";
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    r.ExpectRebuildOwed("patched\r\ncompiler failed\r\nunit: not patched\r\n", "first click");

    r.program.ClickPatch();
    HWND prompt = r.program.WaitForWindow("Best\xE4tigen");
    ASSERT_NE(prompt, nullptr) << "the click after the failed compiler did not ask";
    EXPECT_EQ(BoxText(prompt), "File is always patched!\r\nRemove Patch?");
    PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(r.program.WaitUntil([&] {
        return CompilerRuns(r.install) == 2 && !r.program.Output().empty();
    })) << "the removal's compiler output never showed";
    r.ExpectRemovedAndShown("removal");
    r.ExpectRebuildOwed("not patched\r\ncompiler failed\r\nunit: not patched\r\n", "removal");

    // With a compiler that works, the next click puts the change in and pays the rebuild.
    r.install.SetCompilerSettings("");
    ASSERT_TRUE(r.ClickAndWaitForCompiler(2)) << "the third click did not finish";
    r.ExpectPatchedAsUsual("third click");
    r.ExpectStillRunningAndClose("third click");
}

} // namespace
