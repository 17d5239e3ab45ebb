// The lock and the record of an owed rebuild as Windows keeps them, beside a source file in a
// folder of the test's own, the unit's flush, and the compiler run (the stand-in compiler, copied
// into that folder) as the services hand it on. Expected names and contents are written here by
// hand.

#include "patch/PatchServices_win.h"

#include "text/Errors.h"
#include "tools/harness/ChildProcess_win.h"
#include "tools/harness/Files_win.h"
#include "tools/harness/ReleaseEvent_win.h"
#include "tools/harness/SystemText_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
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

std::string CannotCreate(const std::string& fullPath, DWORD code) {
    return "Datei \"" + fullPath + "\" kann nicht erstellt werden. " + SystemTextOf(code);
}

// Records compared as these words, so that a failure shows them by name.
std::string Described(const std::optional<OwedRebuild>& owed) {
    if (!owed)
        return "none owed";
    const char* state = owed->state == PatchState::Patched      ? "Patched"
                        : owed->state == PatchState::NotPatched ? "NotPatched"
                                                                : "Unconfirmed";
    return std::string(state) +
           (owed->because == OwedBecause::CompilerFailed ? ", CompilerFailed" : ", CutOff");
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

    // The stand-in compiler in bin\ with these settings beside it, and its parameters for the
    // source with the unit going to lib\ (where it logs each run). A failure to lay it out fails
    // the test.
    std::string lib = folder / "lib\\";
    std::string compiler = folder / "bin\\dcc32.exe";
    std::string parameters = "\"" + source + "\" -n" + lib;
    void LayOutCompiler(const std::string& settings) {
        ASSERT_TRUE(MakeFolders(folder / "bin\\") && MakeFolders(lib));
        ASSERT_TRUE(CopyFileA(ProgramBeside("standin_dcc32.exe").c_str(), compiler.c_str(), FALSE))
            << GetLastError();
        ASSERT_TRUE(WriteBytes(folder / "bin\\standin.ini", settings));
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

// Each record as its bytes on the disk, and read back as it was written.
TEST_F(PatchServicesTest, OwedRebuildIsRecordedReadAndCleared) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    const std::string record = folder / "Quillmend.owed";
    EXPECT_EQ(Described(services->ReadOwedRebuild(source)), "none owed");

    struct {
        OwedRebuild owed;
        const char* bytes;
    } cases[] = {
        {{PatchState::Patched, OwedBecause::CutOff}, "patched\r\n"},
        {{PatchState::NotPatched, OwedBecause::CutOff}, "not patched\r\n"},
        {{PatchState::Patched, OwedBecause::CompilerFailed}, "patched\r\ncompiler failed\r\n"},
        {{PatchState::NotPatched, OwedBecause::CompilerFailed},
         "not patched\r\ncompiler failed\r\n"},
        {{PatchState::Unconfirmed, OwedBecause::CompilerFailed},
         "unconfirmed\r\ncompiler failed\r\n"},
    };
    for (const auto& c : cases) {
        services->RecordOwedRebuild(source, c.owed);
        EXPECT_EQ(ReadBytes(record), c.bytes);
        EXPECT_EQ(Described(services->ReadOwedRebuild(source)), Described(c.owed)) << c.bytes;
        EXPECT_EQ(folder.Entries(), (Names{"Quillmend.owed", "WinHelpViewer.pas"}));
    }
    services->ClearOwedRebuild(source);
    EXPECT_EQ(Described(services->ReadOwedRebuild(source)), "none owed");
    EXPECT_EQ(folder.Entries(), Names{"WinHelpViewer.pas"});
    EXPECT_NO_THROW(services->ClearOwedRebuild(source)) << "clearing what is not there";
}

// Records that this version did not write: the one line of earlier versions reads as a cut-off run;
// a record written by something else, or cut short, is owed all the same, for no known state, and
// only a whole second line of its own names a failed compiler.
TEST_F(PatchServicesTest, RecordsWrittenElsewhereReadAsTheirLinesSay) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    struct {
        const char* bytes;
        const char* expected;
    } cases[] = {
        {"patched\r\n", "Patched, CutOff"},
        {"not patched\r\n", "NotPatched, CutOff"},
        {"unconfirmed\r\n", "Unconfirmed, CutOff"},
        {"", "Unconfirmed, CutOff"},
        {"patched", "Unconfirmed, CutOff"},
        {"patched\n", "Unconfirmed, CutOff"},
        {"Patched\r\n", "Unconfirmed, CutOff"},
        {"patched \r\n", "Unconfirmed, CutOff"},
        {"something else\r\n", "Unconfirmed, CutOff"},
        {"something else\r\ncompiler failed\r\n", "Unconfirmed, CompilerFailed"},
        {"not patched\r\ncompiler failed\r\nmore\r\n", "NotPatched, CompilerFailed"},
        {"patched\r\ncompiler failed", "Patched, CutOff"},
        {"patched\r\nCompiler failed\r\n", "Patched, CutOff"},
        {"patched\r\ncompiler failed \r\n", "Patched, CutOff"},
        {"patched\r\n\r\ncompiler failed\r\n", "Patched, CutOff"},
        {"patched\r\nsomething else\r\n", "Patched, CutOff"},
        {"compiler failed\r\n", "Unconfirmed, CutOff"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(folder / "Quillmend.owed", c.bytes));
        EXPECT_EQ(Described(services->ReadOwedRebuild(source)), c.expected) << c.bytes;
    }
}

// A program's status, or the window's start, reads the record without the lock while a run may
// be about to write or remove it. The run's handle (here one that writes and deletes, sharing
// everything) must not make the read fail, nor may the reader's open refuse the run.
TEST_F(PatchServicesTest, RecordIsReadWhileAnotherHandleMayWriteAndDeleteIt) {
    const std::string record = folder / "Quillmend.owed";
    ASSERT_TRUE(WriteBytes(record, "not patched\r\ncompiler failed\r\n"));
    HANDLE writer = CreateFileA(record.c_str(), GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE) << GetLastError();
    std::unique_ptr<PatchServices> services = Services(boxes);
    try {
        EXPECT_EQ(Described(services->ReadOwedRebuild(source)), "NotPatched, CompilerFailed");
    } catch (const QuillmendError& e) {
        ADD_FAILURE() << e.Message();
    }
    CloseHandle(writer);
}

// Within one program every hold sees the same mark, and a new first hold starts without it.
TEST_F(PatchServicesTest, MarkOfACommandUnderWayIsSharedByTheHoldsAndGoesWithTheLast) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    {
        std::unique_ptr<InstallationLock> outer = services->LockInstallation(source);
        ASSERT_NE(outer, nullptr);
        EXPECT_FALSE(outer->RecordIsOfACommandUnderWay());
        outer->RecordIsOfACommandUnderWay() = true;
        {
            std::unique_ptr<InstallationLock> inner = services->LockInstallation(source);
            ASSERT_NE(inner, nullptr);
            EXPECT_TRUE(inner->RecordIsOfACommandUnderWay()) << "not shared with an inner hold";
        }
        EXPECT_TRUE(outer->RecordIsOfACommandUnderWay()) << "cleared when an inner hold went";
    }
    std::unique_ptr<InstallationLock> next = services->LockInstallation(source);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->RecordIsOfACommandUnderWay()) << "kept after the last hold went";
}

// A lock file left read-only (or owned by another user) is there and refuses this user: its own
// create error, which names the file to be cleared, not a lock held by another program. The file
// is left as it was.
TEST_F(PatchServicesTest, LockFileThatRefusesThisUserIsItsOwnCreateError) {
    const std::string lockFile = folder / "Quillmend.lock";
    ASSERT_TRUE(WriteBytes(lockFile, "left\r\n"));
    ASSERT_TRUE(SetFileAttributesA(lockFile.c_str(), FILE_ATTRIBUTE_READONLY));
    HANDLE probe = CreateFileA(lockFile.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        FAIL() << lockFile << " is writable: Wine runs with the rights to ignore file modes";
    }
    std::unique_ptr<PatchServices> services = Services(boxes);
    try {
        const bool taken = services->LockInstallation(source) != nullptr;
        ADD_FAILURE() << (taken ? "a read-only lock file was taken" : "taken for a held lock");
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), CannotCreate(lockFile, ERROR_ACCESS_DENIED));
        EXPECT_EQ(e.SystemCode(), static_cast<unsigned long>(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(ReadBytes(lockFile), "left\r\n");
    EXPECT_EQ(folder.Entries(), (Names{"Quillmend.lock", "WinHelpViewer.pas"}));
}

// A unit that is there is flushed, with the IDE reading it meanwhile; one that is not has nothing
// to flush. Neither changes a byte or leaves a file behind.
TEST_F(PatchServicesTest, UnitIsFlushedWhereItIsThere) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    const std::string unit = folder / "WinHelpViewer.dcu";
    EXPECT_NO_THROW(services->FlushUnit(unit)) << "no unit";
    EXPECT_NO_THROW(services->FlushUnit(folder / "lib\\WinHelpViewer.dcu")) << "no unit folder";
    EXPECT_EQ(folder.Entries(), Names{"WinHelpViewer.pas"});

    ASSERT_TRUE(WriteBytes(unit, "unit bytes\r\n"));
    EXPECT_NO_THROW(services->FlushUnit(unit)) << "unit there";
    HANDLE reader = CreateFileA(unit.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
    try {
        services->FlushUnit(unit);
    } catch (const QuillmendError& e) {
        ADD_FAILURE() << "refused while read: " << e.Message();
    }
    CloseHandle(reader);
    EXPECT_EQ(ReadBytes(unit), "unit bytes\r\n");
    EXPECT_EQ(folder.Entries(), (Names{"WinHelpViewer.dcu", "WinHelpViewer.pas"}));
}

// A unit that is there but cannot be opened for writing: the create error of the unit.
TEST_F(PatchServicesTest, UnitThatCannotBeOpenedIsItsCreateError) {
    std::unique_ptr<PatchServices> services = Services(boxes);
    const std::string unit = folder / "WinHelpViewer.dcu";
    struct {
        const char* name;
        bool readOnly;
        bool heldWithoutSharing;
        DWORD error;
    } cases[] = {
        {"read-only", true, false, ERROR_ACCESS_DENIED},
        {"held without sharing", false, true, ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(unit, "unit bytes\r\n")) << c.name;
        if (c.readOnly) {
            ASSERT_TRUE(SetFileAttributesA(unit.c_str(), FILE_ATTRIBUTE_READONLY)) << c.name;
        }
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.heldWithoutSharing) {
            held = CreateFileA(unit.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.name << ": " << GetLastError();
        }
        try {
            services->FlushUnit(unit);
            ADD_FAILURE() << c.name << ": flushed";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message(), CannotCreate(unit, c.error)) << c.name;
            EXPECT_EQ(e.SystemCode(), static_cast<unsigned long>(c.error)) << c.name;
        }
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        ASSERT_TRUE(SetFileAttributesA(unit.c_str(), FILE_ATTRIBUTE_NORMAL)) << c.name;
        EXPECT_EQ(ReadBytes(unit), "unit bytes\r\n") << c.name;
    }
}

// The compiler that a run starts inherits the run's hold: once the run itself has let go (as a
// run that is killed does), another program still finds the installation locked until that
// compiler has ended, and then takes it.
TEST_F(PatchServicesTest, CompilerOfARunHoldsTheLockUntilItEnds) {
    ReleaseEvent release("LockOfTheCompiler");
    ASSERT_TRUE(release.Ok());
    ASSERT_NO_FATAL_FAILURE(LayOutCompiler("wait=" + release.Name() + "\r\n"));

    const TempFolder work("lockwork");
    std::unique_ptr<PatchServices> running = Services(boxes, 0, work / "Test.tmp");
    std::unique_ptr<PatchServices> other = Services(boxes);
    std::unique_ptr<InstallationLock> hold = running->LockInstallation(source);
    ASSERT_NE(hold, nullptr);

    CompilerRun run;
    LineList output;
    std::string escaped;
    std::atomic<bool> ended{false};
    // Let go and joined however the test is left, so that no compiler waits for its ceiling.
    struct Joined {
        const ReleaseEvent& release;
        std::thread thread;
        ~Joined() {
            release.Release();
            if (thread.joinable())
                thread.join();
        }
    } compile{release, std::thread([&] {
                  try {
                      run = running->RunCaptured(folder.Path(), compiler, parameters, output);
                  } catch (const QuillmendError& e) {
                      escaped = e.Message();
                  }
                  ended = true;
              })};
    ASSERT_TRUE(WaitFor([&] { return Exists(lib + "standin_log.txt") || ended; }));
    ASSERT_FALSE(ended) << "the compiler ended before its release: " << escaped << " "
                        << ::testing::PrintToString(output.Lines());

    hold.reset();
    EXPECT_EQ(other->LockInstallation(source), nullptr)
        << "taken while the compiler that inherited the hold still ran";
    EXPECT_TRUE(Exists(folder / "Quillmend.lock"));

    release.Release();
    compile.thread.join();
    EXPECT_EQ(escaped, "");
    EXPECT_TRUE(run.Succeeded()) << run.started << " " << run.exitCode;
    EXPECT_FALSE(run.readBackError);
    // The compiler's handles go a moment after its end under Wine: waited for.
    std::unique_ptr<PatchServices> later = Services(boxes, GenerousWaitMs);
    EXPECT_NE(later->LockInstallation(source), nullptr) << "still locked after the compiler ended";
    EXPECT_EQ(folder.Entries(), (Names{"WinHelpViewer.pas", "bin", "lib"}));
}

// A compiler whose output cannot be read back (a process it left holds it) has ended all the same:
// its exit code comes back with the error, which is not raised, and the output is left alone.
TEST_F(PatchServicesTest, OutputThatCannotBeReadBackComesBackWithTheExitCode) {
    ReleaseEvent release("HoldOfTheOutput");
    ASSERT_TRUE(release.Ok());
    ASSERT_NO_FATAL_FAILURE(LayOutCompiler("hold=" + release.Name() + "\r\nexit=2\r\n"));
    const TempFolder work("lockwork");
    const std::string capture = work / "Test.tmp";
    std::unique_ptr<PatchServices> services = Services(boxes, 0, capture);
    LineList output;
    CompilerRun run;
    try {
        run = services->RunCaptured(folder.Path(), compiler, parameters, output);
    } catch (const QuillmendError& e) {
        ADD_FAILURE() << "raised " << e.Message();
    }
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 2u);
    try {
        if (run.readBackError)
            std::rethrow_exception(run.readBackError);
        ADD_FAILURE() << "no read-back error";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Datei " + capture +
                                   " kann nicht ge\xF6"
                                   "ffnet werden. " +
                                   SystemTextOf(ERROR_SHARING_VIOLATION));
    }
    EXPECT_EQ(output.LineCount(), 0);
    EXPECT_TRUE(boxes.shown.empty());

    release.Release();
    EXPECT_TRUE(WaitFor([&] {
        return DeleteFileA(capture.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    })) << "the holder never let go of "
        << capture;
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
