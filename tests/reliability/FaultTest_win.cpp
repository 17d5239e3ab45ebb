// Faults around one click on Patch: the disk, other processes, the current folder and the
// compiler. Each case shows what the user sees and that nothing is lost: the source holds either
// its old bytes or exactly the patched text, nothing is left behind, and the program runs on.
#include "e2e/RunningProgram_win.h"

#include <cstdlib>

namespace {

const char* Title = QuillmendTitle;

TEST(Faults, DiskFullDuringTheSaveKeepsTheOldSource) {
    const char* mount = std::getenv("QUILLMEND_TINYFS");
    if (!mount || !*mount)
        GTEST_SKIP() << "no tiny file system: QUILLMEND_TINYFS is empty (the session could not "
                        "mount one; it needs root)";
    // The whole installation on a file system of 64 kB: a source of 40 kB fits once, but not a
    // second time beside itself. The compiler is a placeholder: a failed save never starts it.
    SampleInstallation elsewhere; // the work folder and the registry clean-up
    const std::string root =
        std::string("Z:") + mount + "\\qm-full-" + std::to_string(GetCurrentProcessId()) + "\\";
    std::string rootWin = root;
    for (char& c : rootWin)
        if (c == '/')
            c = '\\';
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
    ASSERT_EQ(ReadBytes(sourcePath), source) << "the source did not fit on " << mount;
    SampleInstallation::SetRootDir(REG_SZ, rootWin.c_str(), static_cast<DWORD>(rootWin.size() + 1));

    ProgramDriver program(elsewhere.Program(), elsewhere.WorkFolder());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    ASSERT_EQ(program.Status(), "Ready (all files found)");
    program.ClickPatch();
    HWND box = program.WaitForWindow(Title);
    ASSERT_NE(box, nullptr) << "no error display";
    EXPECT_EQ(ProgramDriver::DialogText(box), "Stream-Schreibfehler.");
    EXPECT_TRUE(ProgramDriver::ShowsStopIcon(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    program.Settle();
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(program.Output(), "");
    EXPECT_TRUE(ReadBytes(sourcePath) == source) << "the source changed on a failed save";
    EXPECT_EQ(EntriesOf(rootWin + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_FALSE(Exists(elsewhere.WorkFolder() + "Test.tmp"));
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
        bool deleteIt; // else: held open without sharing by this process
    } cases[] = {
        {"held open without sharing", false},
        {"deleted after start-up", true},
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
        const std::string text = r.AnswerErrorDisplay();
        const std::string start = "Datei " + r.install.SourceFile() +
                                  " kann nicht ge\xF6"
                                  "ffnet werden. ";
        EXPECT_EQ(text.substr(0, start.size()), start) << c.name << ": " << text;
        EXPECT_GT(text.size(), start.size() + 1) << c.name << ": no system text in " << text;
        EXPECT_EQ(r.program.Status(), "") << c.name;
        EXPECT_EQ(r.program.Output(), "") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << c.name;
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        if (c.deleteIt) {
            EXPECT_FALSE(Exists(r.install.SourceFile())) << c.name << ": the source came back";
            EXPECT_TRUE(EntriesOf(r.VclFolder()).empty()) << c.name;
        } else {
            EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == SampleUnitBytes()) << c.name;
            r.ExpectNothingLeftBehind(c.name);
            // Once the other program lets go, the same window does the job.
            r.program.ClickPatch();
            EXPECT_TRUE(r.program.WaitUntil([&] {
                return CompilerRuns(r.install) == 1 && !r.program.Output().empty();
            })) << c.name
                << ": second click";
            EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == PatchedSample())
                << c.name;
        }
        r.ExpectStillRunningAndClose(c.name);
    }
}

TEST(Faults, UnwritableCurrentFolderReportsTheCaptureFileBeforeTheSave) {
    // The build's bin folder belongs to another user than the one the tests run as under Wine.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    folder.erase(folder.find_last_of('\\') + 1);
    const std::string probe = folder + "qm-probe.tmp";
    HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        DeleteFileA(probe.c_str());
        GTEST_SKIP() << folder << " is writable for this user: run the tests as the Wine test user";
    }

    SampleInstallation install;
    install.PointRegistryHere();
    ProgramDriver program(install.Program(), folder);
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    ASSERT_EQ(program.Status(), "Ready (all files found)");
    program.ClickPatch();
    HWND box = program.WaitForWindow(Title);
    ASSERT_NE(box, nullptr) << "no error display";
    const std::string text = ProgramDriver::DialogText(box);
    EXPECT_NE(text.find(folder + "Test.tmp"), std::string::npos) << "error display: " << text;
    EXPECT_TRUE(ProgramDriver::ShowsStopIcon(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    program.Settle();
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(program.Output(), "");
    // The capture file is tried before the save, so no source is left patched without a rebuilt
    // unit; the compiler never ran without a capture file.
    EXPECT_TRUE(ReadBytes(install.SourceFile()) == SampleUnitBytes());
    EXPECT_EQ(CompilerRuns(install), 0);
    EXPECT_FALSE(Exists(folder + "Test.tmp"));
    EXPECT_EQ(EntriesOf(install.Root() + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(program.Close(), 0u);
}

// The system's text for an error code, without the closing period and line break.
std::string SystemText(DWORD code) {
    char* text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = text ? text : "";
    LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' ||
                               result.back() == ' ' || result.back() == '.'))
        result.pop_back();
    return result;
}

// True once nobody holds the file open any more (or it is gone).
bool NoOneHolds(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return true;
}

// The compiler leaves a process behind that still holds its standard output, so the capture file
// cannot be read back after the compiler has ended: the save stands, the pane stays empty and the
// open error is shown. Once that process lets go, the next click works as usual.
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
    HWND box = r.program.WaitForWindow(Title);
    ASSERT_NE(box, nullptr) << "no error display";
    const std::string text = ProgramDriver::DialogText(box);
    const std::string start = "Datei " + capture +
                              " kann nicht ge\xF6"
                              "ffnet werden. ";
    EXPECT_EQ(text.substr(0, start.size()), start) << text;
    const std::string sharing = SystemText(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(text.substr(start.size(), sharing.size()), sharing) << text;
    EXPECT_TRUE(ProgramDriver::ShowsStopIcon(box));
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    r.program.Settle();
    EXPECT_EQ(r.program.Output(), "");
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(CompilerRuns(r.install), 1);
    EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == PatchedSample());
    EXPECT_EQ(ReadBytes(r.install.UnitFile()),
              StandinUnitContent(r.install.SourceFile(), PatchedSample()));

    // The capture file outlives the run while it is held; the next run takes it over and removes
    // it.
    SetEvent(release.event);
    ASSERT_TRUE(r.program.WaitUntil([&] { return NoOneHolds(capture); }))
        << "the stand-in's holder never let go of " << capture;
    r.install.SetCompilerSettings("");
    r.program.ClickPatch();
    HWND prompt = r.program.WaitForWindow("Best\xE4tigen");
    ASSERT_NE(prompt, nullptr) << "no prompt on the second click";
    PostMessageA(prompt, WM_COMMAND, IDYES, 0);
    ASSERT_TRUE(r.program.WaitUntil([&] {
        return CompilerRuns(r.install) == 2 && !r.program.Output().empty() && !Exists(capture);
    })) << "the second click's output never showed";
    EXPECT_EQ(r.program.Status(), "patch removed from WinHelpViewer.pas...");
    EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == RemovedSample());
    EXPECT_EQ(r.program.Output().substr(0, r.program.Output().find("\r\n")), ShownTitle());
    r.ExpectNoBox(Title, "second click");
    r.ExpectNothingLeftBehind("second click");
    r.ExpectStillRunningAndClose("second click");
}

TEST(Faults, CompilerOutcomesShowItsOutputAndLeaveThePatchedSource) {
    struct {
        const char* settings;
        std::size_t leastOutput; // bytes in the pane at least
    } cases[] = {
        {"exit=1", 100},
        {"mode=big\nbig=50", 50u * 1024 * 1024},
    };
    for (const auto& c : cases) {
        RunningProgram r(SampleUnitBytes(), c.settings);
        ASSERT_TRUE(r.Ready()) << c.settings << ": " << r.program.Error();
        r.program.ClickPatch();
        ASSERT_TRUE(r.program.WaitUntil(
            [&] {
                return CompilerRuns(r.install) == 1 && !r.program.Output().empty() &&
                       !Exists(r.install.WorkFolder() + "Test.tmp");
            },
            540000))
            << c.settings << ": the output never showed";
        const std::string output = r.program.Output();
        EXPECT_GE(output.size(), c.leastOutput) << c.settings;
        EXPECT_EQ(output.substr(0, output.find("\r\n")), ShownTitle()) << c.settings;
        EXPECT_EQ(output.substr(output.size() - 2), "\r\n") << c.settings;
        EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...") << c.settings;
        EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == PatchedSample())
            << c.settings;
        r.ExpectNothingLeftBehind(c.settings);
        r.ExpectStillRunningAndClose(c.settings);
    }
}

} // namespace
