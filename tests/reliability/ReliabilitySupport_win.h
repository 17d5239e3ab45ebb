#pragma once
// The real program on one sample installation, and what a fault case checks afterwards: the
// source file's bytes, no file left behind by the save or the runner, and a program still alive.

#include "e2e/SampleInstallation_win.h"
#include "patch/PatchSite.h"
#include "text/LineFormat.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Names in a folder (with its trailing backslash), without "." and "..".
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The bytes the save writes for a source that the click patches.
inline std::string PatchedBytes(const std::string& source) {
    LineList lines = ParseLines(source);
    ApplyPatch(lines, LocatePatchSite(lines));
    return FormatLines(lines);
}

inline int CompilerRuns(const SampleInstallation& install) {
    const std::string log = ReadFileBytes(install.CompilerLog());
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
                            const std::string& compilerSettings = "")
        : install("BDS"),
          program(Prepare(install, source, compilerSettings), install.WorkFolder()) {}

    static std::string Prepare(SampleInstallation& install, const std::string& source,
                               const std::string& compilerSettings) {
        WriteFileBytes(install.SourceFile(), source);
        if (!compilerSettings.empty())
            install.SetCompilerSettings(compilerSettings);
        install.PointRegistryHere();
        return install.Program();
    }
    std::string VclFolder() const { return install.Root() + "source\\Win32\\vcl\\"; }

    bool Ready() {
        return program.WaitForMainWindow() && program.Status() == "Ready (all files found)";
    }
    // Nothing but the source in its folder (no temporary file of a save) and no capture file.
    void ExpectNothingLeftBehind(const std::string& context) const {
        EXPECT_EQ(FolderEntries(VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"})
            << context;
        EXPECT_FALSE(PathExists(install.WorkFolder() + "Test.tmp")) << context;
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
