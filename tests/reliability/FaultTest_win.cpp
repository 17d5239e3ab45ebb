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
        const std::string text = r.AnswerBox(Title);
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
            EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == PatchedBytes(SampleUnitBytes()))
                << c.name;
        }
        r.ExpectStillRunningAndClose(c.name);
    }
}

TEST(Faults, UnwritableCurrentFolderReportsTheCaptureFileAfterTheSave) {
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
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramDriver::WaitGone(box));
    program.Settle();
    EXPECT_EQ(program.Status(), "WinHelpViewer.pas patched...");
    EXPECT_EQ(program.Output(), "");
    // The save came first and is complete; the compiler never ran without a capture file.
    EXPECT_TRUE(ReadBytes(install.SourceFile()) == PatchedBytes(SampleUnitBytes()));
    EXPECT_EQ(CompilerRuns(install), 0);
    EXPECT_FALSE(Exists(folder + "Test.tmp"));
    EXPECT_EQ(EntriesOf(install.Root() + "source\\Win32\\vcl\\"),
              std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(program.Close(), 0u);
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
        EXPECT_TRUE(ReadBytes(r.install.SourceFile()) == PatchedBytes(SampleUnitBytes()))
            << c.settings;
        r.ExpectNothingLeftBehind(c.settings);
        r.ExpectStillRunningAndClose(c.settings);
    }
}

} // namespace
