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
                  "  " + sourceCopy, "  " + unitCopy}));

    StoreServices none(FakeRegistrySetup{}, {paths.SourceFile, paths.UnitFile}, log);
    EXPECT_TRUE(VirtualStoreCopies(none, paths).empty());
    EXPECT_EQ(VirtualStoreNote({}).LineCount(), 0);
}

} // namespace
