// quillmend-cli status on an installation under "Program Files" with copies of its files in the
// user's VirtualStore: standard error names exactly those copies, and nothing else changes; the
// lock it reads under is gone with it.

#include "cli/ConsoleRun_win.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleVirtualStore, StatusNamesTheCopiesOnStandardError) {
    struct {
        const char* name;
        std::vector<std::string> copies; // under the installation's root, as the store mirrors it
        std::string files;               // the note's line of them
    } cases[] = {
        {"no copies", {}, ""},
        {"the source and the compiler",
         {"source\\Win32\\vcl\\WinHelpViewer.pas", "bin\\dcc32.exe"},
         "source\\Win32\\vcl\\WinHelpViewer.pas, bin\\dcc32.exe"},
    };
    const std::string store = UserVirtualStore();
    ASSERT_FALSE(store.empty());
    int number = 0;
    for (const auto& c : cases) {
        ConsoleSetup setup;
        const std::string folderName = "qm-cli-vstore-" + std::to_string(GetCurrentProcessId()) +
                                       "-" + std::to_string(++number);
        ProgramFilesInstallation install(folderName);
        ASSERT_TRUE(install.Ok()) << c.name;
        // Where Windows keeps them: the store, then the path without its drive.
        const std::string mirrored = store + "\\Program Files (x86)\\" + folderName + "\\BDS\\";
        std::string note;
        for (const std::string& file : c.copies) {
            const std::string copy = mirrored + file;
            ASSERT_TRUE(MakeFolders(copy.substr(0, copy.find_last_of('\\') + 1))) << copy;
            ASSERT_TRUE(WriteBytes(copy, "an older copy\r\n")) << copy;
        }
        if (!c.copies.empty())
            note = "Delete these VirtualStore copies; the IDE reads them, not the real files:\r\n"
                   "  folder: " +
                   mirrored + "\r\n  files: " + c.files + "\r\n";
        std::string root = install.Root();
        root.pop_back();

        const ConsoleOutcome outcome = setup.RunThroughCmd("status --root \"" + root + "\"");
        ASSERT_TRUE(outcome.ended) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.exitCode, 1u) << c.name << "\nout:\n" << outcome.out;
        EXPECT_EQ(outcome.out, "not patched\r\n") << c.name;
        EXPECT_EQ(outcome.err, note) << c.name;
        // status reads under the installation's lock, which goes with the run: beside the source,
        // and never a copy of it in the store.
        EXPECT_EQ(EntriesOf(install.Root() + "source\\Win32\\vcl\\"),
                  std::vector<std::string>{"WinHelpViewer.pas"})
            << c.name;
        EXPECT_FALSE(Exists(mirrored + "source\\Win32\\vcl\\Quillmend.lock")) << c.name;
        EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{}) << c.name;
    }
}

} // namespace
