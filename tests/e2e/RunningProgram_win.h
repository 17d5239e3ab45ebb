#pragma once
// The real program started on a sample installation of its own, and what the end-to-end and fault
// tests read back: the compiler's runs, the bytes a patch must write, what is left in the folders.

#include "tools/harness/SampleInstallation_win.h"
#include "fixtures/Fixtures.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The sample unit as a click that applies the change leaves it, and as a second click that
// removes the change leaves it: checked in by hand, byte for byte (tests/fixtures/).
inline std::string PatchedSample() {
    return FixtureBytes("WinHelpViewer.patched.pas");
}
inline std::string RemovedSample() {
    return FixtureBytes("WinHelpViewer.removed.pas");
}

inline int CompilerRuns(const SampleInstallation& install) {
    const std::string log = ReadBytes(install.CompilerLog());
    int runs = 0;
    for (size_t at = log.find("[run]"); at != std::string::npos; at = log.find("[run]", at + 1))
        ++runs;
    return runs;
}

// The stand-in's first line as the pane shows it: its OEM u-umlaut mapped.
inline std::string ShownTitle() {
    std::string title = StandinTitle();
    for (char& c : title)
        if (c == '\x81')
            c = '\xFC';
    return title;
}

struct RunningProgram {
    SampleInstallation install;
    ProgramDriver program;

    explicit RunningProgram(const std::string& source = SampleUnitBytes(),
                            const std::string& compilerSettings = "",
                            const std::string& rootName = "BDS")
        : install(rootName),
          program(Prepare(install, source, compilerSettings), install.WorkFolder()) {}

    static std::string Prepare(SampleInstallation& install, const std::string& source,
                               const std::string& compilerSettings) {
        WriteBytes(install.SourceFile(), source);
        if (!compilerSettings.empty())
            install.SetCompilerSettings(compilerSettings);
        install.PointRegistryHere();
        return install.Program();
    }
    std::string VclFolder() const { return install.Root() + "source\\Win32\\vcl\\"; }

    bool Ready() {
        return program.WaitForMainWindow() && program.Status() == "Ready (all files found)";
    }
    // Clicks and waits for the compiler's run to end and its output to show.
    bool ClickAndWaitForCompiler(int runsBefore) {
        program.ClickPatch();
        return program.WaitUntil([&] {
            return CompilerRuns(install) > runsBefore && !program.Output().empty() &&
                   !Exists(install.WorkFolder() + "Test.tmp");
        });
    }
    // Nothing but the source in its folder (no temporary file of a save) and no capture file.
    void ExpectNothingLeftBehind(const std::string& context) const {
        EXPECT_EQ(EntriesOf(VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"}) << context;
        EXPECT_FALSE(Exists(install.WorkFolder() + "Test.tmp")) << context;
    }
    // Closes the error display that the click brought up and returns its text, "" when none came.
    std::string AnswerErrorDisplay() {
        HWND box = program.WaitForWindow(QuillmendTitle);
        if (!box)
            return "";
        const std::string text = ProgramDriver::DialogText(box);
        EXPECT_TRUE(ProgramDriver::ShowsStopIcon(box)) << "error display " << text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(ProgramDriver::WaitGone(box)) << "error display " << text;
        program.Settle();
        return text;
    }
    // Once the program has handled everything it was sent, no box with this caption is up. Looked
    // at once: after the settle there is nothing left that could still bring one up.
    void ExpectNoBox(const std::string& caption, const std::string& context) {
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(caption, 0), nullptr) << context << ": a box " << caption;
    }
    // The program still answers and ends normally when closed.
    void ExpectStillRunningAndClose(const std::string& context) {
        EXPECT_TRUE(IsWindowVisible(program.Main())) << context;
        EXPECT_EQ(program.Close(), 0u) << context << ": exit code";
    }
};
