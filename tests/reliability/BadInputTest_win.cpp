// Bad input at start-up (the registry value) and in the source file: what the user sees, and
// that a source the program cannot recognise is never written.
#include "e2e/RunningProgram_win.h"

namespace {

std::vector<ListEntry> Marks(int a, int b, int c) {
    return {{"WinHelpViewer.pas", a}, {"WinHelpViewer.dcu", b}, {"dcc32.exe", c}};
}

TEST(BadRegistryValue, EachWrongTypeIsReportedOrReadAsEmpty) {
    const std::string dataType = "Ung\xFC"
                                 "ltiger Datentyp f\xFC"
                                 "r 'RootDir'";
    const unsigned long long wide = 7;
    struct {
        const char* name;
        DWORD type;
        std::string data;
        const char* error; // the error display's text; nullptr when none comes
        std::vector<ListEntry> entries;
        const char* status;
        bool enabled;
    } cases[] = {
        {"REG_BINARY", REG_BINARY, "\x01\x02", dataType.c_str(), {}, "...", true},
        {"REG_MULTI_SZ",
         REG_MULTI_SZ,
         std::string("C:\\BDS\0\0", 8),
         dataType.c_str(),
         {},
         "...",
         true},
        {"REG_QWORD",
         REG_QWORD,
         std::string(reinterpret_cast<const char*>(&wide), 8),
         dataType.c_str(),
         {},
         "...",
         true},
        {"REG_NONE with data", REG_NONE, "x", dataType.c_str(), {}, "...", true},
        // No data at all reads as an empty root, whatever the type.
        {"REG_BINARY without data", REG_BINARY, "", nullptr, Marks(1, 1, 1), "Files missing!",
         false},
        {"REG_DWORD without data", REG_DWORD, "", nullptr, Marks(1, 1, 1), "Files missing!", false},
        {"REG_NONE without data", REG_NONE, "", nullptr, Marks(1, 1, 1), "Files missing!", false},
    };
    for (const auto& c : cases) {
        SampleInstallation install;
        SampleInstallation::SetRootDir(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        const FileTree before = FilesUnder(install.Root());
        ProgramDriver program(install.Program(), install.WorkFolder());
        if (c.error) {
            // The driver's own failures (the icon, a box that stays) name the case too.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(program.AnswerErrorBox(), c.error);
        }
        ASSERT_TRUE(program.WaitForMainWindow()) << c.name << ": " << program.Error();
        // Settled, the start-up is over: a box not up now never comes.
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(QuillmendTitle, 0), nullptr)
            << c.name << ": an error display left up";
        EXPECT_EQ(program.Entries(), c.entries) << c.name;
        EXPECT_EQ(program.Status(), c.status) << c.name;
        EXPECT_EQ(program.PatchEnabled(), c.enabled) << c.name;
        EXPECT_EQ(program.Close(), 0u) << c.name;
        EXPECT_EQ(ChangedFiles(before, FilesUnder(install.Root())), "") << c.name;
        EXPECT_EQ(EntriesOf(install.WorkFolder()), std::vector<std::string>{}) << c.name;
    }
}

TEST(BadRegistryValue, RootIsTakenAsStoredUpToItsFirstNul) {
    SampleInstallation install;
    // The program inherits this variable: were the reference expanded, the installation would be
    // found.
    SetEnvironmentVariableA("QUILLMEND_RELIABILITY_ROOT", install.Root().c_str());
    struct {
        const char* name;
        DWORD type;
        std::string data;
        std::vector<ListEntry> entries;
        const char* status;
    } cases[] = {
        {"%VAR% stays unexpanded", REG_EXPAND_SZ, std::string("%QUILLMEND_RELIABILITY_ROOT%\0", 29),
         Marks(1, 1, 1), "Files missing!"},
        {"NUL after the root", REG_SZ, install.Root() + std::string("\0junk\0", 6), Marks(2, 2, 2),
         "Ready (all files found)"},
        {"NUL before the root", REG_SZ,
         std::string("\0", 1) + install.Root() + std::string("\0", 1), Marks(1, 1, 1),
         "Files missing!"},
    };
    const FileTree before = FilesUnder(install.Root());
    for (const auto& c : cases) {
        SampleInstallation::SetRootDir(c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
        ProgramDriver program(install.Program(), install.WorkFolder());
        ASSERT_TRUE(program.WaitForMainWindow()) << c.name << ": " << program.Error();
        // Settled, the start-up is over: a box not up now never comes.
        ExpectNoBoxShown(program, QuillmendTitle, c.name);
        EXPECT_EQ(program.Entries(), c.entries) << c.name;
        EXPECT_EQ(program.Status(), c.status) << c.name;
        EXPECT_EQ(program.Close(), 0u) << c.name;
        EXPECT_EQ(ChangedFiles(before, FilesUnder(install.Root())), "") << c.name;
        EXPECT_EQ(EntriesOf(install.WorkFolder()), std::vector<std::string>{}) << c.name;
    }
    SetEnvironmentVariableA("QUILLMEND_RELIABILITY_ROOT", nullptr);
}

TEST(BadSource, UnrecognisedContentIsNeverWritten) {
    struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"0 bytes", ""},
        {"only NUL bytes", std::string(4096, '\0')},
        {"20 MB without a line break", std::string(20u * 1024 * 1024, 'x')},
        {"the unit after a NUL byte", std::string("\0", 1) + SampleUnitBytes()},
    };
    for (const auto& c : cases) {
        RunningProgram r(c.bytes);
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        r.program.ClickPatch();
        EXPECT_TRUE(r.program.WaitUntil([&] {
            return r.program.Status() == "Version not confirmed!";
        })) << c.name
            << ": status " << r.program.Status();
        ExpectNoBoxShown(r.program, QuillmendTitle, c.name);
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), c.bytes)) << c.name;
        EXPECT_EQ(r.program.Output(), "") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 0) << c.name;
        r.ExpectNothingLeftBehind(c.name);
        r.ExpectStillRunningAndClose(c.name);
    }
}

TEST(BadSource, MixedLineBreaksComeBackAsCrLfWithThePatch) {
    // The sample with its breaks varied line by line: CR LF, LF, a lone CR.
    RunningProgram r(FixtureBytes("WinHelpViewer.mixed-breaks.pas"));
    ASSERT_TRUE(r.Ready()) << r.program.Error();
    ASSERT_TRUE(r.ClickAndWaitForCompiler(0));
    EXPECT_EQ(r.program.Status(), "WinHelpViewer.pas patched...");
    // Every line comes back with CR LF: the mixed source patched reads as the sample patched.
    r.ExpectPatchedAsUsual("mixed breaks");
    r.ExpectStillRunningAndClose("mixed breaks");
}

} // namespace
