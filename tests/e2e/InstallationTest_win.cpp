// The real program at start-up: what it finds through the registry and shows.
#include "e2e/RunningProgram_win.h"
#include <gtest/gtest.h>

namespace {

// Builds the expected list in the order the window shows it; each number is the image index of
// that row's mark. names(2, 2, 1) is the list with only the compiler missing, since 2 marks a file
// found and 1 one that is not.
const std::vector<ListEntry> names(int a, int b, int c) {
    return {{"WinHelpViewer.pas", a}, {"WinHelpViewer.dcu", b}, {"dcc32.exe", c}};
}

TEST(Installation, ShowsTheMarksStatusAndButtonForWhatIsThere) {
    struct {
        const char* name;
        const char* removed; // a file taken away before start-up, relative to the root
        // Read only when removed is set. A folder under the file's own name must still count as
        // missing, so finding the path alone is not enough.
        bool folderInstead;
        std::vector<ListEntry> entries;
        const char* status;
        bool enabled;
    } cases[] = {
        {"all present", nullptr, false, names(2, 2, 2), "Ready (all files found)", true},
        {"compiler missing", "bin\\dcc32.exe", false, names(2, 2, 1), "Files missing!", false},
        {"folder in place of the unit", "lib\\WinHelpViewer.dcu", true, names(2, 1, 2),
         "Files missing!", false},
    };
    // Each row gets its own installation and program, so a file deleted for one row is back for
    // the next.
    for (const auto& c : cases) {
        SampleInstallation install;
        if (c.removed) {
            const std::string path = install.Root() + c.removed;
            ASSERT_TRUE(DeleteFileA(path.c_str())) << c.name;
            if (c.folderInstead)
                CreateDirectoryA(path.c_str(), nullptr);
        }
        // The registry must point here before the program starts, because the list is filled from
        // RootDir at start-up.
        install.PointRegistryHere();
        ProgramDriver program(install.Program(), install.WorkFolder());
        ASSERT_TRUE(program.WaitForMainWindow()) << c.name << ": " << program.Error();
        // Settled, the start-up is over: a box not up now never comes.
        program.Settle();
        EXPECT_EQ(program.WaitForWindow(QuillmendTitle, 0), nullptr) << c.name << ": error display";
        EXPECT_EQ(program.Entries(), c.entries) << c.name;
        EXPECT_EQ(program.Status(), c.status) << c.name;
        EXPECT_EQ(program.PatchEnabled(), c.enabled) << c.name;
        EXPECT_EQ(program.Close(), 0u) << c.name << ": exit code";
    }
}

TEST(Installation, RootWithoutTrailingBackslashAndInThe32BitViewIsFound) {
    SampleInstallation install;
    std::string root = install.Root();
    // Root() ends in a backslash, which this takes off.
    root.pop_back();
    // The size counts the closing null, which belongs to the data of a registry string.
    SampleInstallation::SetRootDir(REG_EXPAND_SZ, root.c_str(),
                                   static_cast<DWORD>(root.size() + 1));
    ProgramDriver program(install.Program(), install.WorkFolder());
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    EXPECT_EQ(program.Entries(), names(2, 2, 2));
    EXPECT_EQ(program.Status(), "Ready (all files found)");
}

TEST(Installation, KeyAbsentListsNothing) {
    RemoveInstallKey();
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The unnamed installation lasts only until this statement ends, so the program's current
    // folder is the system's temporary folder, not a work folder of that installation.
    ProgramDriver program(SampleInstallation().Program(), temp);
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    EXPECT_TRUE(program.Entries().empty());
    EXPECT_EQ(program.Status(), "Files missing!");
    EXPECT_FALSE(program.PatchEnabled());
}

TEST(Installation, ValueOfAnotherTypeIsReportedAndTheWindowStillShows) {
    SampleInstallation install;
    const DWORD number = 42;
    SampleInstallation::SetRootDir(REG_DWORD, &number, sizeof number);
    // Taken before the start, so the comparison at the end covers all the program does until it is
    // closed.
    const FileTree before = FilesUnder(install.Root());
    ProgramDriver program(install.Program(), install.WorkFolder());
    // The box comes up while the main window is still hidden, so it has to be answered before
    // waiting for that window.
    EXPECT_EQ(program.AnswerErrorBox(), "Ung\xFC"
                                        "ltiger Datentyp f\xFC"
                                        "r 'RootDir'");
    ASSERT_TRUE(program.WaitForMainWindow()) << program.Error();
    EXPECT_TRUE(program.Entries().empty());
    // An absent key gives "Files missing!" and a disabled button; a value of the wrong type leaves
    // "..." and the button enabled.
    EXPECT_EQ(program.Status(), "...");
    EXPECT_TRUE(program.PatchEnabled());
    EXPECT_EQ(program.Close(), 0u);
    EXPECT_EQ(ChangedFiles(before, FilesUnder(install.Root())), "");
    EXPECT_EQ(EntriesOf(install.WorkFolder()), std::vector<std::string>{});
}

} // namespace
