// The driver's promise that nothing of a program it started outlives it: a test that stops
// half-way destroys the driver while the program's compiler may still run, and a compiler left
// running would hold the next case's installation (its lock, its capture file) or keep CTest
// waiting. The real program on a sample installation, its stand-in compiler held in the middle of
// its run (its setting wait=) by an event that is set only once the test is over.

#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/ReleaseEvent_win.h"
#include "tools/harness/SampleInstallation_win.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <memory>

namespace {

using Handle = std::unique_ptr<void, decltype(&CloseHandle)>;

Handle Opened(DWORD processId) {
    return Handle(processId ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr, &CloseHandle);
}

// A process of that file name that the given process started, as a process list shows it; null
// when there is none.
Handle ChildOf(DWORD parentId, const char* fileName) {
    DWORD found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return Handle(nullptr, &CloseHandle);
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more && !found;
         more = Process32Next(snapshot, &entry))
        if (entry.th32ParentProcessID == parentId && lstrcmpiA(entry.szExeFile, fileName) == 0)
            found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return Opened(found);
}

bool Running(const Handle& process) {
    return WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

TEST(ProgramDriver, GoneWhileTheCompilerRunsEndsTheProgramAndItsCompiler) {
    SampleInstallation install;
    ASSERT_TRUE(install.Ok());
    ReleaseEvent release("DriverGone");
    ASSERT_TRUE(release.Ok());
    install.SetCompilerSettings("wait=" + release.Name());
    install.PointRegistryHere();

    Handle program(nullptr, &CloseHandle), compiler(nullptr, &CloseHandle);
    {
        ProgramDriver driver(install.Program(), install.WorkFolder());
        ASSERT_TRUE(driver.WaitForMainWindow()) << driver.Error();
        ASSERT_EQ(driver.Status(), "Ready (all files found)");
        DWORD programId = 0;
        GetWindowThreadProcessId(driver.Main(), &programId);
        program = Opened(programId);
        ASSERT_TRUE(program) << "OpenProcess: error " << GetLastError();

        driver.ClickPatch();
        ASSERT_TRUE(WaitFor([&] { return CompilerRuns(install) == 1; }))
            << "the compiler never started";
        compiler = ChildOf(programId, "dcc32.exe");
        ASSERT_TRUE(compiler) << "no dcc32.exe started by the program";
        // It waits for the event, which is set only after the checks below.
        ASSERT_TRUE(Running(compiler)) << "the compiler did not wait";
    }

    // Looked at once: the driver's end returns once nothing of what it started runs.
    EXPECT_FALSE(Running(program)) << "the program outlived its driver";
    EXPECT_FALSE(Running(compiler)) << "the program's compiler outlived the driver";
}

} // namespace
