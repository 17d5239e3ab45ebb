// Copies of the installation's files in the user's VirtualStore, as Windows leaves them once a
// program without a manifest has written under "Program Files": the real program names exactly
// those at start, and finds, shows and enables everything else as it would without them.
#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/SampleInstallation_win.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::vector<ListEntry> AllFound = {
    {"WinHelpViewer.pas", 2}, {"WinHelpViewer.dcu", 2}, {"dcc32.exe", 2}};

TEST(VirtualStore, CopiesAreNamedInTheOutputPaneAtStart) {
    const std::string source = "source\\Win32\\vcl\\WinHelpViewer.pas";
    const std::string unit = "lib\\WinHelpViewer.dcu";
    const std::string compiler = "bin\\dcc32.exe";
    struct {
        const char* name;
        std::vector<std::string> copies; // under the installation's root, as the store mirrors it
        std::vector<std::string> others; // copies of files the program does not use
        // The note's folder, below the installation's folder in the store, and its copies below it.
        std::string folder, files;
    } cases[] = {
        {"no copies", {}, {}, "", ""},
        {"only copies of other files", {}, {"lib\\WinHelpViewer.dcp", "bin\\dcc32.cfg"}, "", ""},
        {"the source", {source}, {}, "source\\Win32\\vcl\\", "WinHelpViewer.pas"},
        {"the unit and the compiler",
         {unit, compiler},
         {"lib\\WinHelpViewer.dcp"},
         "",
         "lib\\WinHelpViewer.dcu, bin\\dcc32.exe"},
        {"all three",
         {source, unit, compiler},
         {},
         "",
         "source\\Win32\\vcl\\WinHelpViewer.pas, lib\\WinHelpViewer.dcu, bin\\dcc32.exe"},
    };
    const std::string store = UserVirtualStore();
    ASSERT_FALSE(store.empty());
    int number = 0;
    for (const auto& c : cases) {
        const std::string folderName =
            "qm-vstore-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++number);
        ProgramFilesInstallation install(folderName);
        ASSERT_TRUE(install.Ok()) << c.name;
        // Where Windows keeps them: the store, then the path without its drive.
        const std::string mirrored = store + "\\Program Files (x86)\\" + folderName + "\\BDS\\";
        std::string note;
        if (!c.copies.empty())
            note = "Delete these VirtualStore copies; the IDE reads them, not the real files:\r\n"
                   "  folder: " +
                   mirrored + c.folder + "\r\n  files: " + c.files + "\r\n";
        for (const auto* files : {&c.copies, &c.others})
            for (const std::string& file : *files) {
                const std::string copy = mirrored + file;
                ASSERT_TRUE(MakeFolders(copy.substr(0, copy.find_last_of('\\') + 1))) << copy;
                ASSERT_TRUE(WriteBytes(copy, "an older copy\r\n")) << copy;
            }
        ASSERT_EQ(PointRootDirAt(install.Root()), "") << c.name;

        TempFolder work("vstore-work");
        ProgramDriver program(ProgramBeside("quillmend.exe"), work.Path());
        ASSERT_TRUE(program.WaitForMainWindow()) << c.name << ": " << program.Error();
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(QuillmendTitle, 0), nullptr) << c.name << ": error display";
        EXPECT_EQ(program.Output(), note) << c.name;
        EXPECT_EQ(program.Entries(), AllFound) << c.name;
        EXPECT_EQ(program.Status(), "Ready (all files found)") << c.name;
        EXPECT_TRUE(program.PatchEnabled()) << c.name;
        EXPECT_EQ(program.Close(), 0u) << c.name << ": exit code";
    }
}

} // namespace
