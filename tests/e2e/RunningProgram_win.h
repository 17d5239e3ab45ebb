#pragma once
// The real program started on a sample installation of its own, and what the end-to-end and fault
// tests read back: the compiler's runs, the bytes a patch writes, what is left in the folders.

#include "tools/harness/SampleInstallation_win.h"
#include "patch/PatchSite.h"
#include "text/LineFormat.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The bytes the save writes for a source that the click patches.
inline std::string PatchedBytes(const std::string& source) {
    LineList lines = ParseLines(source);
    ApplyPatch(lines, LocatePatchSite(lines));
    return FormatLines(lines);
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
    // Closes the box that the click brought up and returns its text, "" when none came.
    std::string AnswerBox(const std::string& caption) {
        HWND box = program.WaitForWindow(caption);
        if (!box)
            return "";
        const std::string text = ProgramDriver::DialogText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(ProgramDriver::WaitGone(box)) << caption;
        program.Settle();
        return text;
    }
    // The program still answers and ends normally when closed.
    void ExpectStillRunningAndClose(const std::string& context) {
        EXPECT_TRUE(IsWindowVisible(program.Main())) << context;
        EXPECT_EQ(program.Close(), 0u) << context << ": exit code";
    }
};
