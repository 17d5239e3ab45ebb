// A rebuild that a run cut off between its save and its compiler's end left owed, through the real
// window: the record (Quillmend.owed beside the source) is written here by hand, as such a run
// leaves it. The note at start, read whole in the pane beside the VirtualStore's; a click that
// pays the debt without a change when the source holds the recorded state, and one that is as
// ever when it holds the other. (A run cut off or failed that leaves the record, and the next
// start that pays it: Interruptions.*, Faults.*.)
#include "e2e/RunningProgram_win.h"

#include <optional>

namespace {

const char* const PromptCaption = "Best\xE4tigen";

const std::string RebuildOnClickNote =
    "The unit of WinHelpViewer.pas is out of date; click Patch to rebuild it.\r\n";
const std::string RebuildOnChangeNote =
    "The unit of WinHelpViewer.pas is out of date; the next change rebuilds it.\r\n";
const std::string VirtualStoreHeading =
    "Delete these VirtualStore copies; the IDE reads them, not the real files:\r\n";

const std::vector<ListEntry> AllFound = {
    {"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}};

// Every line of the pane that holds text shows whole: it has no scroll bar to reach the others.
void ExpectPaneReadsWhole(const ProgramDriver& program, const std::string& context) {
    EXPECT_EQ(program.OutputLinesHidden(), 0) << context << ": lines below the pane's edge, of "
                                              << program.OutputLineCount() << " as it wraps them:\n"
                                              << program.Output();
}

// Under "Program Files (x86)", so that copies in the user's VirtualStore can stand beside the
// record, as the two notes stand together in the pane.
TEST(OwedRebuild, NoteAtStartSaysWhatAClickDoesAndReadsWholeUnderTheVirtualStoreNote) {
    const std::string sourceCopy = "source\\Win32\\vcl\\WinHelpViewer.pas";
    const std::string unitCopy = "lib\\WinHelpViewer.dcu";
    const std::string compilerCopy = "bin\\dcc32.exe";
    struct {
        const char* name;
        std::string source;
        std::optional<std::string> record;
        std::vector<std::string> copies; // under the installation's root, as the store mirrors it
        std::string owedNote;
    } cases[] = {
        {"owed for the source as it is, not patched",
         SampleUnitBytes(),
         RecordNotPatched,
         {},
         RebuildOnClickNote},
        {"owed for the source as it is, patched",
         PatchedSample(),
         RecordPatched,
         {},
         RebuildOnClickNote},
        {"owed patched, the source without the change since",
         SampleUnitBytes(),
         RecordPatched,
         {},
         RebuildOnChangeNote},
        {"owed without the change, the source patched since",
         PatchedSample(),
         RecordNotPatched,
         {},
         RebuildOnChangeNote},
        {"a record that names no state", SampleUnitBytes(), "half\r\n", {}, RebuildOnChangeNote},
        {"copies of the source and the unit, nothing owed",
         SampleUnitBytes(),
         std::nullopt,
         {sourceCopy, unitCopy},
         ""},
        {"copies of the source and the unit, owed for the source as it is",
         SampleUnitBytes(),
         RecordNotPatched,
         {sourceCopy, unitCopy},
         RebuildOnClickNote},
        {"copies of the source and the unit, owed for the other state",
         SampleUnitBytes(),
         RecordPatched,
         {sourceCopy, unitCopy},
         RebuildOnChangeNote},
        {"copies of all three, owed for the other state",
         SampleUnitBytes(),
         RecordPatched,
         {sourceCopy, unitCopy, compilerCopy},
         RebuildOnChangeNote},
    };
    const std::string store = UserVirtualStore();
    ASSERT_FALSE(store.empty());
    int number = 0;
    for (const auto& c : cases) {
        const std::string folderName =
            "qm-owed-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++number);
        ProgramFilesInstallation install(folderName);
        ASSERT_TRUE(install.Ok()) << c.name;
        const std::string source = install.Root() + "source\\Win32\\vcl\\WinHelpViewer.pas";
        const std::string record = install.Root() + "source\\Win32\\vcl\\Quillmend.owed";
        ASSERT_TRUE(WriteBytes(source, c.source)) << c.name;
        if (c.record) {
            ASSERT_TRUE(WriteBytes(record, *c.record)) << c.name;
        }
        // Where Windows keeps them: the store, then the path without its drive.
        const std::string mirrored = store + "\\Program Files (x86)\\" + folderName + "\\BDS\\";
        std::string files;
        for (const std::string& file : c.copies) {
            const std::string copy = mirrored + file;
            ASSERT_TRUE(MakeFolders(copy.substr(0, copy.find_last_of('\\') + 1))) << copy;
            ASSERT_TRUE(WriteBytes(copy, "an older copy\r\n")) << copy;
            files += (files.empty() ? "" : ", ") + file;
        }
        std::string note;
        if (!c.copies.empty())
            note = VirtualStoreHeading + "  folder: " + mirrored + "\r\n  files: " + files + "\r\n";
        note += c.owedNote;
        ASSERT_EQ(PointRootDirAt(install.Root()), "") << c.name;

        TempFolder work("owed-work");
        ProgramDriver program(ProgramBeside("quillmend.exe"), work.Path());
        ASSERT_TRUE(program.WaitForMainWindow()) << c.name << ": " << program.Error();
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(QuillmendTitle, 0), nullptr) << c.name << ": error display";
        EXPECT_EQ(program.Output(), note) << c.name;
        ExpectPaneReadsWhole(program, c.name);
        EXPECT_EQ(program.Entries(), AllFound) << c.name;
        EXPECT_EQ(program.Status(), "Ready (all files found)") << c.name;
        // The start only reads: the record and the source are as they were.
        if (c.record) {
            EXPECT_EQ(ReadBytes(record), *c.record) << c.name;
        } else {
            EXPECT_FALSE(Exists(record)) << c.name;
        }
        EXPECT_TRUE(SameBytes(ReadBytes(source), c.source)) << c.name;
        EXPECT_EQ(program.Close(), 0u) << c.name << ": exit code";
    }
}

// The source holds the state the record names: the click asks nothing (not even on a patched
// source), runs the compiler once on the source as it is and clears the record.
TEST(OwedRebuild, ClickOnTheRecordedStateRebuildsTheUnchangedSource) {
    struct {
        const char* name;
        std::string source;
        const char* record;
    } cases[] = {
        {"not patched", SampleUnitBytes(), RecordNotPatched},
        {"patched", PatchedSample(), RecordPatched},
    };
    for (const auto& c : cases) {
        RunningProgram r(c.source, "", "BDS", c.record);
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        EXPECT_EQ(r.program.Output(), RebuildOnClickNote) << c.name;

        ASSERT_TRUE(r.ClickAndWaitForCompiler(0)) << c.name << ": the rebuild never showed";
        ExpectNoBoxShown(r.program, PromptCaption, c.name);
        ExpectNoBoxShown(r.program, QuillmendTitle, c.name);
        EXPECT_EQ(r.program.Status(), "owed rebuild of WinHelpViewer.pas...") << c.name;
        EXPECT_EQ(CompilerRuns(r.install), 1) << c.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), c.source)) << c.name;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()),
                  StandinUnitContent(r.install.SourceFile(), c.source))
            << c.name;
        EXPECT_EQ(r.program.Output(), StandinPaneText(r.install, c.source)) << c.name;
        // The record is gone, and with the run's end its lock.
        r.ExpectNothingLeftBehind(c.name);
        r.ExpectStillRunningAndClose(c.name);
    }
}

// The source holds the other state (changed by hand since the cut-off run): the click is as ever,
// and the change's compiler run pays the debt.
TEST(OwedRebuild, ClickOnTheOtherStateChangesAsEverAndClearsTheRecord) {
    struct {
        const char* name;
        std::string source;
        const char* record;
        bool asks;
        std::string status;
        std::string after;
    } cases[] = {
        {"owed patched, source without the change", SampleUnitBytes(), RecordPatched, false,
         "WinHelpViewer.pas patched...", PatchedSample()},
        {"owed without the change, source patched", PatchedSample(), RecordNotPatched, true,
         "patch removed from WinHelpViewer.pas...", RemovedSample()},
    };
    for (const auto& c : cases) {
        RunningProgram r(c.source, "", "BDS", c.record);
        ASSERT_TRUE(r.Ready()) << c.name << ": " << r.program.Error();
        EXPECT_EQ(r.program.Output(), RebuildOnChangeNote) << c.name;

        r.program.ClickPatch();
        if (c.asks) {
            HWND prompt = r.program.WaitForWindow(PromptCaption);
            ASSERT_NE(prompt, nullptr) << c.name << ": no prompt";
            EXPECT_EQ(BoxText(prompt), "File is always patched!\r\nRemove Patch?") << c.name;
            PostMessageA(prompt, WM_COMMAND, IDYES, 0);
        }
        ASSERT_TRUE(r.program.WaitUntil([&] {
            return CompilerRuns(r.install) == 1 && !r.program.Output().empty() &&
                   !Exists(r.install.WorkFolder() + "Test.tmp");
        })) << c.name
            << ": the change's compiler run never showed";
        if (!c.asks)
            ExpectNoBoxShown(r.program, PromptCaption, c.name);
        ExpectNoBoxShown(r.program, QuillmendTitle, c.name);
        EXPECT_EQ(r.program.Status(), c.status) << c.name;
        EXPECT_TRUE(SameBytes(ReadBytes(r.install.SourceFile()), c.after)) << c.name;
        EXPECT_EQ(ReadBytes(r.install.UnitFile()),
                  StandinUnitContent(r.install.SourceFile(), c.after))
            << c.name;
        EXPECT_EQ(r.program.Output(), StandinPaneText(r.install, c.after)) << c.name;
        r.ExpectNothingLeftBehind(c.name);
        r.ExpectStillRunningAndClose(c.name);
    }
}

} // namespace
