// The console program's capture files under the temporary folder: what a killed run left there is
// removed by the next run, while the files of a run that is still going are left alone.

#include "cli/ConsoleRun_win.h"
#include "fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The id of a process that has ended: one the test started and waited for.
DWORD EndedProcessId(const ConsoleSetup& setup) {
    ChildProcess::Start start;
    start.commandLine = "cmd.exe /c exit 0";
    start.currentFolder = setup.SideFolder();
    start.environment = EnvironmentWith({});
    start.outPath = setup.SideFolder() + "ended-out.txt";
    start.errPath = setup.SideFolder() + "ended-err.txt";
    ChildProcess child(start);
    EXPECT_EQ(child.Failure(), "");
    EXPECT_TRUE(child.WaitForJobEmpty());
    return GetProcessId(child.Process());
}

TEST(ConsoleTempFiles, LeftoversOfEndedRunsGoAndThoseOfARunningOneStay) {
    ConsoleSetup setup;
    ASSERT_TRUE(setup.install.Ok());
    ASSERT_TRUE(WriteBytes(setup.install.SourceFile(), SampleUnitBytes()));
    setup.install.PointRegistryHere();

    const std::string ended = std::to_string(EndedProcessId(setup));
    const std::string running = std::to_string(GetCurrentProcessId());
    const std::vector<std::string> left = {
        "quillmend-cli-" + ended + ".tmp",                      // as earlier versions named it
        "quillmend-cli-" + ended + "-0123456789abcdef.tmp",     // a killed run's output
        "quillmend-cli-" + ended + "-0123456789abcdef-err.tmp", // and its standard error
    };
    const std::vector<std::string> kept = {
        "quillmend-cli-" + running + "-fedcba9876543210.tmp", // a run that is still going
        "other-program.tmp",                                  // not ours at all
    };
    for (const std::string& name : left)
        ASSERT_TRUE(WriteBytes(setup.TempFolderOfRun() + name, "left by a killed run\r\n")) << name;
    for (const std::string& name : kept)
        ASSERT_TRUE(WriteBytes(setup.TempFolderOfRun() + name, "in use\r\n")) << name;

    const ConsoleOutcome outcome = setup.RunThroughCmd("apply");
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.out << outcome.err;
    EXPECT_EQ(LastLine(outcome.out), "changed: patch applied to " + setup.install.SourceFile());

    std::vector<std::string> expected = kept;
    std::vector<std::string> found = EntriesOf(setup.TempFolderOfRun());
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

} // namespace
