// The Group Policy startup script of docs/deploy.md, the checked-in file itself, run by cmd on one
// machine at three starts: the first puts the change in, the second finds it there, and after the
// IDE is gone the script still reports success. Its log is read back after each.

#include "cli/ConsoleRun_win.h"
#include "fixtures/Fixtures.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

namespace {

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(StartupScript, PutsTheChangeInOnceAndCountsAMachineWithoutTheIdeAsDone) {
    ConsoleSetup setup;
    SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    install.PointRegistryHere();

    // As the documentation lays it out: the script with quillmend-cli.exe beside it.
    const std::string policy = setup.SideFolder() + "policy\\";
    ASSERT_TRUE(MakeFolders(policy));
    const std::string script = ReadBytes(WindowsPath(QUILLMEND_STARTUP_SCRIPT));
    ASSERT_EQ(script.rfind("@echo off", 0), 0u) << script;
    ASSERT_TRUE(WriteBytes(policy + "quillmend-startup.cmd", script));
    ASSERT_TRUE(CopyFileA(setup.Cli().c_str(), (policy + "quillmend-cli.exe").c_str(), FALSE));
    // The machine's ProgramData, where the script keeps its log.
    const std::string programData = setup.SideFolder() + "ProgramData";
    const std::string log = programData + "\\Quillmend\\startup.log";
    const auto runScript = [&](const std::string& folder, const EnvironmentChanges& changes) {
        EnvironmentChanges all = {{"ProgramData", programData}, {"QUILLMEND_CLI", std::nullopt}};
        all.insert(all.end(), changes.begin(), changes.end());
        return RunToEnd(
            setup.StartOf(CmdCommandLine(folder + "quillmend-startup.cmd", ""), "", all));
    };

    // First start: not patched yet.
    ConsoleOutcome first = runScript(policy, {});
    ASSERT_TRUE(first.ended) << first.err;
    EXPECT_EQ(first.exitCode, 0u) << ReadBytes(log);
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "");
    const std::string patched = FixtureBytes("WinHelpViewer.patched.pas");
    EXPECT_EQ(ReadBytes(install.SourceFile()), patched);
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(install.SourceFile(), patched));
    std::string text = ReadBytes(log);
    EXPECT_TRUE(
        EndsWith(text, "changed: patch applied to " + install.SourceFile() + "\r\nexit code 0\r\n"))
        << text;
    EXPECT_EQ(Count(text, " apply\r\n"), 1) << text;

    // Second start: the change is there; nothing is written or compiled.
    ConsoleOutcome second = runScript(policy, {});
    ASSERT_TRUE(second.ended) << second.err;
    EXPECT_EQ(second.exitCode, 0u) << ReadBytes(log);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(ReadBytes(install.SourceFile()), patched);
    EXPECT_EQ(Count(ReadBytes(install.CompilerLog()), "[run]"), 1);
    text = ReadBytes(log);
    EXPECT_TRUE(EndsWith(text, "\r\npatched\r\nunchanged: already patched\r\nexit code 0\r\n"))
        << text;
    EXPECT_EQ(Count(text, "exit code 0\r\n"), 2) << text;

    // Third start, the IDE gone from the registry, the program taken from a share through
    // QUILLMEND_CLI: no IDE is no failure, and the log says why.
    RemoveInstallKey();
    const std::string share = setup.SideFolder() + "share\\";
    ASSERT_TRUE(MakeFolders(share));
    ASSERT_TRUE(WriteBytes(share + "quillmend-startup.cmd", script));
    ConsoleOutcome third = runScript(share, {{"QUILLMEND_CLI", setup.Cli()}});
    ASSERT_TRUE(third.ended) << third.err;
    EXPECT_EQ(third.exitCode, 0u) << ReadBytes(log);
    EXPECT_EQ(third.out + third.err, "");
    text = ReadBytes(log);
    EXPECT_TRUE(EndsWith(text, "\r\nfiles missing: WinHelpViewer.pas, WinHelpViewer.dcu, "
                               "dcc32.exe\r\nexit code 3\r\n"))
        << text;
    EXPECT_NE(text.find("the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\BDS\\3.0"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, " apply\r\n"), 3) << text;

    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(programData + "\\Quillmend\\"), std::vector<std::string>{"startup.log"});
}

} // namespace
