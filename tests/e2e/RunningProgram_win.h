#pragma once
// The real program started on a sample installation of its own, and what the end-to-end and fault
// tests read back: the compiler's runs, the bytes a patch must write, what is left in the folders.

#include "fixtures/Fixtures.h"
#include "support/SameBytes.h"
#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/SampleInstallation_win.h"
#include "tools/harness/SystemText_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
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

// The record of an owed rebuild, as the programs write it: the state the saved source was to have.
inline constexpr const char* RecordPatched = "patched\r\n";
inline constexpr const char* RecordNotPatched = "not patched\r\n";
// What an apply writes from a source built without the change.
inline constexpr const char* RecordOfAnApply = "patched\r\nunit: not patched\r\n";

// What the window's error display and the console's standard error say when another run holds
// the installation's lock.
inline std::string BusyText(const std::string& sourceFile) {
    return "Another run of Quillmend is changing this installation: " + sourceFile +
           ". Nothing was changed; try again when it has finished.";
}

// The stand-in's first line as the pane shows it: its OEM u-umlaut mapped.
inline std::string ShownTitle() {
    std::string title = StandinTitle();
    for (char& c : title)
        if (c == '\x81')
            c = '\xFC';
    return title;
}

// The pane's text after a run of the stand-in on this source: its title (first line mapped from
// OEM) and its report, every line followed by CR LF.
inline std::string StandinPaneText(const SampleInstallation& install,
                                   const std::string& sourceBytes) {
    std::string text = ShownTitle() + "\r\n";
    for (const std::string& line :
         StandinReport(install.SourceFile(), CountLines(sourceBytes), install.UnitFile()))
        text += line + "\r\n";
    return text;
}

// Once the program has handled everything it was sent, no box with this caption is up. Looked at
// once: after the settle there is nothing left that could still bring one up.
inline void ExpectNoBoxShown(const ProgramDriver& program, const std::string& caption,
                             const std::string& context) {
    program.Settle();
    EXPECT_EQ(program.WaitForWindow(caption, 0), nullptr) << context << ": a box " << caption;
}

// Every file under a folder (given with its trailing backslash), by its name below the folder,
// with its bytes: "nothing written" is checked on the whole tree.
using FileTree = std::map<std::string, std::string>;
inline void AddFilesUnder(const std::string& folder, const std::string& prefix, FileTree& tree) {
    for (const std::string& name : EntriesOf(folder)) {
        const std::string path = folder + name;
        if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            AddFilesUnder(path + "\\", prefix + name + "\\", tree);
        else
            tree[prefix + name] = ReadBytes(path);
    }
}
inline FileTree FilesUnder(const std::string& folder) {
    FileTree tree;
    AddFilesUnder(folder, "", tree);
    // Every folder looked at holds an installation: an empty look would let any comparison pass.
    EXPECT_FALSE(tree.empty()) << "no files under " << folder;
    return tree;
}
// The files made, removed or changed from one look to the other, by name; "" when none.
inline std::string ChangedFiles(const FileTree& before, const FileTree& after) {
    std::string changed;
    for (const auto& [name, bytes] : after) {
        const auto earlier = before.find(name);
        if (earlier == before.end())
            changed += " made " + name + ";";
        else if (earlier->second != bytes)
            changed += " changed " + name + ";";
    }
    for (const auto& [name, bytes] : before)
        if (after.find(name) == after.end())
            changed += " removed " + name + ";";
    return changed;
}

struct RunningProgram {
    SampleInstallation install;
    ProgramDriver program;

    // owedRecord: the bytes of a record of an owed rebuild that the program finds at start.
    explicit RunningProgram(const std::string& source = SampleUnitBytes(),
                            const std::string& compilerSettings = "",
                            const std::string& rootName = "BDS",
                            const std::optional<std::string>& owedRecord = std::nullopt)
        : install(rootName),
          program(Prepare(install, source, compilerSettings, owedRecord), install.WorkFolder()) {}

    static std::string Prepare(SampleInstallation& install, const std::string& source,
                               const std::string& compilerSettings,
                               const std::optional<std::string>& owedRecord) {
        if (!WriteBytes(install.SourceFile(), source))
            ReportFailure("cannot write " + install.SourceFile());
        if (owedRecord && !WriteBytes(install.OwedRecord(), *owedRecord))
            ReportFailure("cannot write " + install.OwedRecord());
        if (!compilerSettings.empty())
            install.SetCompilerSettings(compilerSettings);
        install.PointRegistryHere();
        return install.Program();
    }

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
        EXPECT_EQ(EntriesOf(install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"})
            << context;
        EXPECT_FALSE(Exists(install.WorkFolder() + "Test.tmp")) << context;
    }
    // A click that saved and could not rebuild leaves its record of the owed rebuild beside the
    // source, naming the state it saved; nothing else.
    void ExpectRebuildOwed(const std::string& record, const std::string& context) const {
        EXPECT_EQ(EntriesOf(install.VclFolder()),
                  (std::vector<std::string>{"Quillmend.owed", "WinHelpViewer.pas"}))
            << context;
        EXPECT_EQ(ReadBytes(install.VclFolder() + "Quillmend.owed"), record) << context;
        EXPECT_FALSE(Exists(install.WorkFolder() + "Test.tmp")) << context;
    }
    // What a click that applies the change leaves when nothing is in its way: the patched source,
    // the unit rebuilt from it, the compiler's output in the pane, no error display, nothing left
    // behind.
    void ExpectPatchedAsUsual(const std::string& context) const {
        EXPECT_TRUE(SameBytes(ReadBytes(install.SourceFile()), PatchedSample())) << context;
        EXPECT_EQ(ReadBytes(install.UnitFile()),
                  StandinUnitContent(install.SourceFile(), PatchedSample()))
            << context;
        EXPECT_EQ(program.Output(), StandinPaneText(install, PatchedSample())) << context;
        ExpectNoBoxShown(program, QuillmendTitle, context);
        ExpectNothingLeftBehind(context);
    }
    // What a Yes that takes the change out shows and leaves: the removed source, the unit rebuilt
    // from it, its compiler output in the pane, no error display (what lies beside the source is
    // the caller's to check).
    void ExpectRemovedAndShown(const std::string& context) const {
        EXPECT_EQ(program.Status(), "patch removed from WinHelpViewer.pas...") << context;
        EXPECT_TRUE(SameBytes(ReadBytes(install.SourceFile()), RemovedSample())) << context;
        EXPECT_EQ(ReadBytes(install.UnitFile()),
                  StandinUnitContent(install.SourceFile(), RemovedSample()))
            << context;
        EXPECT_EQ(program.Output(), StandinPaneText(install, RemovedSample())) << context;
        ExpectNoBoxShown(program, QuillmendTitle, context);
    }
    // The program still answers and ends normally when closed.
    void ExpectStillRunningAndClose(const std::string& context) {
        EXPECT_TRUE(IsWindowVisible(program.Main())) << context;
        EXPECT_EQ(program.Close(), 0u) << context << ": exit code";
    }
};
