// The lock and the record of an owed rebuild as Windows keeps them, beside a source file in a
// folder of the test's own. Expected names and contents are written here by hand.

#include "patch/PatchServices_win.h"

#include "text/Errors.h"
#include "tools/harness/Files_win.h"
#include "tools/harness/SystemText_win.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Names = std::vector<std::string>;

struct Boxes {
    std::vector<std::pair<std::string, std::string>> shown;
};

std::unique_ptr<PatchServices> Services(Boxes& boxes, unsigned long lockWaitMs = 0,
                                        const std::string& capturePath = "") {
    return MakeWin32PatchServices(
        [&boxes](const std::string& text, const std::string& caption) {
            boxes.shown.emplace_back(text, caption);
        },
        capturePath, {}, lockWaitMs);
}

class PatchServicesTest : public testing::Test {
  protected:
    TempFolder folder{"lock"};
    std::string source = folder / "WinHelpViewer.pas";
    Boxes boxes;
    void SetUp() override {
        ASSERT_TRUE(folder.Created());
        ASSERT_TRUE(WriteBytes(source, "unit WinHelpViewer;\r\n"));
    }
};

// Held by one program, the lock is refused to another (here a second set of services, which holds
// its own handle, as a second program would); within one program it is taken again at once, and
// it goes with its last hold, leaving nothing beside the source.
TEST_F(PatchServicesTest, LockIsRefusedToAnotherHolderAndGoesWithTheLastHold) {
    std::unique_ptr<PatchServices> mine = Services(boxes);
    std::unique_ptr<PatchServices> other = Services(boxes);

    std::unique_ptr<InstallationLock> first = mine->LockInstallation(source);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(folder.Entries(), (Names{"Quillmend.lock", "WinHelpViewer.pas"}));
    EXPECT_EQ(other->LockInstallation(source), nullptr) << "taken while another holds it";

    std::unique_ptr<InstallationLock> nested = mine->LockInstallation(source);
    EXPECT_NE(nested, nullptr) << "refused within the program that holds it";
    nested.reset();
    EXPECT_EQ(other->LockInstallation(source), nullptr) << "let go with the inner hold";

    first.reset();
    EXPECT_EQ(folder.Entries(), Names{"WinHelpViewer.pas"});
    EXPECT_NE(other->LockInstallation(source), nullptr) << "refused after it was let go";
}

// A lock file left on the disk (its holder's machine lost power before the delete) is taken over.
TEST_F(PatchServicesTest, LockFileLeftOnTheDiskIsTakenOver) {
    ASSERT_TRUE(WriteBytes(folder / "Quillmend.lock", ""));
    std::unique_ptr<PatchServices> services = Services(boxes);
    {
        std::unique_ptr<InstallationLock> lock = services->LockInstallation(source);
        EXPECT_NE(lock, nullptr);
    }
    EXPECT_EQ(folder.Entries(), Names{"WinHelpViewer.pas"});
}

// A folder that may not be written: the create error of the source itself, as the save would
// raise it, so that the window offers elevation as it does for a refused save.
TEST(PatchServicesLock, FolderThatMayNotBeWrittenIsTheSourcesCreateError) {
    const std::string readOnly = SessionFolder("QUILLMEND_READONLY_FOLDER");
    if (readOnly.empty())
        GTEST_SKIP() << "QUILLMEND_READONLY_FOLDER is not set (the Wine session makes that folder)";
    Boxes boxes;
    std::unique_ptr<PatchServices> services = Services(boxes, 60 * 1000);
    const std::string source = readOnly + "WinHelpViewer.pas";
    try {
        services->LockInstallation(source);
        ADD_FAILURE() << "the lock was made in a folder that may not be written";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Datei \"" + source + "\" kann nicht erstellt werden. " +
                                   SystemTextOf(ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.SystemCode(), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(EntriesOf(readOnly), Names{});
}

TEST_F(PatchServicesTest, OwedRebuildIsRecordedReadAndCleared) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    const std::string record = folder / "Quillmend.owed";
    EXPECT_EQ(services->ReadOwedRebuild(source), std::nullopt);

    struct {
        PatchState state;
        const char* bytes;
    } cases[] = {{PatchState::Patched, "patched\r\n"}, {PatchState::NotPatched, "not patched\r\n"}};
    for (const auto& c : cases) {
        services->RecordOwedRebuild(source, c.state);
        EXPECT_EQ(ReadBytes(record), c.bytes);
        EXPECT_EQ(services->ReadOwedRebuild(source), c.state);
        EXPECT_EQ(folder.Entries(), (Names{"Quillmend.owed", "WinHelpViewer.pas"}));
    }
    // Written by something else, or cut short: owed all the same, for no known state.
    for (const char* bytes : {"", "patched", "Patched\r\n", "something else\r\n"}) {
        ASSERT_TRUE(WriteBytes(record, bytes));
        EXPECT_EQ(services->ReadOwedRebuild(source), PatchState::Unconfirmed) << bytes;
    }
    services->ClearOwedRebuild(source);
    EXPECT_EQ(services->ReadOwedRebuild(source), std::nullopt);
    EXPECT_EQ(folder.Entries(), Names{"WinHelpViewer.pas"});
    EXPECT_NO_THROW(services->ClearOwedRebuild(source)) << "clearing what is not there";
}

// The runner's box for a compiler that cannot be started waits until the lock is let go: no other
// program waits on a person who has stepped away from the box.
TEST_F(PatchServicesTest, StartFailureBoxWaitsUntilTheLockIsLetGo) {
    const TempFolder work("lockwork");
    std::unique_ptr<PatchServices> services = Services(boxes, 0, work / "Test.tmp");
    LineList output;
    {
        std::unique_ptr<InstallationLock> lock = services->LockInstallation(source);
        ASSERT_NE(lock, nullptr);
        const CompilerRun run =
            services->RunCaptured(folder.Path(), folder / "missing.exe", "", output);
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(boxes.shown.empty()) << "shown while the lock was held";
    }
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, "RunCaptured Error");
    EXPECT_EQ(boxes.shown[0].first, SystemTextOf(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(output.LineCount(), 0);
    EXPECT_EQ(work.Entries(), Names{});
}

} // namespace
