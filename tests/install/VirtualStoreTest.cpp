#include "install/VirtualStore.h"

#include "FakeInstallServices.h"

#include <gtest/gtest.h>

namespace {

const std::string Store = "C:\\Users\\dev\\AppData\\Local\\VirtualStore";

TEST(VirtualStore, PathOfTheCopyIsTheStoreAndThePathWithoutItsDrive) {
    struct {
        std::string store, path, expected;
    } cases[] = {
        {Store, "C:\\Program Files\\Borland\\BDS\\3.0\\lib\\WinHelpViewer.dcu",
         Store + "\\Program Files\\Borland\\BDS\\3.0\\lib\\WinHelpViewer.dcu"},
        {Store + "\\", "d:\\Windows\\x.pas", Store + "\\Windows\\x.pas"},
        {Store, "\\\\server\\share\\BDS\\x.pas", ""}, // network paths are never redirected
        {Store, "\\source\\x.pas", ""},               // the root "\" of a missing RootDir
        {"", "C:\\Program Files\\x.pas", ""},         // no VirtualStore (XP)
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualStorePath(c.store, c.path), c.expected) << c.path;
}

class StoreServices : public FakeInstallServices {
  public:
    using FakeInstallServices::FakeInstallServices;
    std::string VirtualStoreFolder() override { return Store; }
};

TEST(VirtualStore, CopiesThatExistAreNamedInTheNote) {
    const InstallPaths paths{
        "C:\\Program Files\\BDS\\", "C:\\Program Files\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas",
        "C:\\Program Files\\BDS\\lib\\WinHelpViewer.dcu", "C:\\Program Files\\BDS\\bin\\dcc32.exe"};
    const std::string sourceCopy =
        Store + "\\Program Files\\BDS\\source\\Win32\\vcl\\WinHelpViewer.pas";
    const std::string unitCopy = Store + "\\Program Files\\BDS\\lib\\WinHelpViewer.dcu";
    std::vector<std::string> log;
    StoreServices services(FakeRegistrySetup{}, {paths.UnitFile, unitCopy, sourceCopy}, log);

    const std::vector<std::string> copies = VirtualStoreCopies(services, paths);
    EXPECT_EQ(copies, (std::vector<std::string>{sourceCopy, unitCopy}));
    EXPECT_EQ(VirtualStoreNote(copies).Lines(),
              (std::vector<std::string>{
                  "Delete these VirtualStore copies; the IDE reads them, not the real files:",
                  "  folder: " + Store + "\\Program Files\\BDS\\",
                  "  files: source\\Win32\\vcl\\WinHelpViewer.pas, lib\\WinHelpViewer.dcu"}));

    // The folder is the one that holds them all: a single copy's own, or one shared only in part.
    struct {
        std::vector<std::string> copies;
        std::string folder, files;
    } cases[] = {
        {{unitCopy}, Store + "\\Program Files\\BDS\\lib\\", "WinHelpViewer.dcu"},
        {{Store + "\\Program Files\\BDS\\lib\\WinHelpViewer.dcu",
          Store + "\\Program Files\\BDS\\bin\\dcc32.exe"},
         Store + "\\Program Files\\BDS\\",
         "lib\\WinHelpViewer.dcu, bin\\dcc32.exe"},
        // Names that share a beginning but not a folder.
        {{Store + "\\Program Files\\BDS2\\a.pas", Store + "\\Program Files\\BDS\\b.pas"},
         Store + "\\Program Files\\",
         "BDS2\\a.pas, BDS\\b.pas"},
    };
    for (const auto& c : cases) {
        const LineList note = VirtualStoreNote(c.copies);
        ASSERT_EQ(note.LineCount(), 3) << c.files;
        EXPECT_EQ(note.LineAt(1), "  folder: " + c.folder);
        EXPECT_EQ(note.LineAt(2), "  files: " + c.files);
    }

    StoreServices none(FakeRegistrySetup{}, {paths.SourceFile, paths.UnitFile}, log);
    EXPECT_TRUE(VirtualStoreCopies(none, paths).empty());
    EXPECT_EQ(VirtualStoreNote({}).LineCount(), 0);
}

} // namespace
