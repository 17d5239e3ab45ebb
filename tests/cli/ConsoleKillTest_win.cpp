// quillmend-cli.exe during an apply on a large source. Killed at varied moments, as a deployment
// agent's time-out or a power cut ends it: afterwards the source holds either its old bytes or the
// complete new ones, never anything between, and a later apply completes the job. Held midway
// while the compiler is deleted: it cannot start the compiler, and puts the source back.

#include "cli/ConsoleRun_win.h"
#include "fixtures/Fixtures.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The sample unit after some 30 MB of Pascal comments, so that reading, saving and compiling it
// take long enough to be caught in the middle.
const std::string& Padding() {
    static const std::string padding = [] {
        std::string text;
        const int lines = 450000;
        text.reserve(lines * 72);
        for (int i = 1; i <= lines; ++i) {
            std::string number = std::to_string(i);
            text += "{ padding line " + std::string(7 - number.size(), '0') + number +
                    " ............................................ }\r\n";
        }
        return text;
    }();
    return padding;
}

std::string OldSource() {
    return Padding() + SampleUnitBytes();
}
std::string NewSource() {
    return Padding() + FixtureBytes("WinHelpViewer.patched.pas");
}

// Where two texts first differ, to say what a torn source looks like without printing 30 MB.
std::string Difference(const std::string& got, const std::string& old, const std::string& now) {
    const auto firstDifference = [&](const std::string& other) {
        const auto at = std::mismatch(got.begin(), got.end(), other.begin(), other.end());
        return std::to_string(at.first - got.begin());
    };
    return "got " + std::to_string(got.size()) + " bytes; old " + std::to_string(old.size()) +
           " differs at " + firstDifference(old) + ", new " + std::to_string(now.size()) +
           " differs at " + firstDifference(now);
}

struct Moment {
    const char* name;
    // Polled until it holds; then the program is killed at once, or after the delay.
    std::function<bool(const ConsoleSetup&, const ChildProcess::Start&)> reached;
    DWORD delayMs = 0;
};

void PrintTo(const Moment& m, std::ostream* os) {
    *os << m.name;
}

bool Always(const ConsoleSetup&, const ChildProcess::Start&) {
    return true;
}

const Moment Moments[] = {
    {"RightAfterStart", Always},
    // Printed just before the save begins.
    {"StatusPrinted",
     [](const ConsoleSetup&, const ChildProcess::Start& start) {
         return ReadBytes(start.outPath).find("patched...") != std::string::npos;
     }},
    // The save's own file beside the source: the new bytes are being written.
    {"SaveUnderWay",
     [](const ConsoleSetup& setup, const ChildProcess::Start&) {
         return EntriesOf(setup.VclFolder()).size() > 1;
     }},
    // Made once to prove it can be, and again for the compiler's run.
    {"CaptureFileMade",
     [](const ConsoleSetup& setup, const ChildProcess::Start&) {
         return !EntriesOf(setup.TempFolderOfRun()).empty();
     }},
    {"CompilerStarted",
     [](const ConsoleSetup& setup, const ChildProcess::Start&) {
         return Exists(setup.install.CompilerLog());
     }},
    {"After20ms", Always, 20},
    {"After150ms", Always, 150},
    {"After600ms", Always, 600},
    {"After2000ms", Always, 2000},
};

class ConsoleKill : public testing::TestWithParam<Moment> {};

TEST_P(ConsoleKill, LeavesOldOrNewBytesAndALaterApplyCompletes) {
    const Moment& moment = GetParam();
    ConsoleSetup setup;
    ASSERT_TRUE(setup.install.Ok());
    const std::string old = OldSource();
    const std::string now = NewSource();
    ASSERT_TRUE(WriteBytes(setup.install.SourceFile(), old));
    setup.install.PointRegistryHere();

    const ChildProcess::Start start = setup.StartOf("\"" + setup.Cli() + "\" apply");
    bool killedRunning = false;
    {
        ChildProcess child(start);
        ASSERT_EQ(child.Failure(), "");
        // When the program ends before the moment comes, it is killed after its end: the
        // checks below hold all the same.
        WaitWhileRunning(child, [&] { return moment.reached(setup, start); });
        if (moment.delayMs > 0)
            WaitForSingleObject(child.Process(), moment.delayMs);
        killedRunning = !child.HasEnded();
        child.Kill();
        // The compiler, once started, runs to its end. Under Wine on a loaded machine one is now
        // and then left hanging when its starter is killed as it starts it; after a minute it is
        // ended with the job, as a power cut would end it. Nothing below depends on which: they
        // need only that nothing writes any more.
        constexpr DWORD CompilerGraceMs = 60 * 1000;
        if (!child.WaitForJobEmpty(CompilerGraceMs)) {
            RecordProperty("ended_with_the_job", child.JobMembersText());
            child.EndJob();
            ASSERT_TRUE(child.WaitForJobEmpty()) << child.JobMembersText();
        }
    }
    RecordProperty("killed_while_running", killedRunning ? "yes" : "no");

    const std::string bytes = ReadBytes(setup.install.SourceFile());
    EXPECT_TRUE(bytes == old || bytes == now) << Difference(bytes, old, now);
    RecordProperty("source_after_kill", bytes == old ? "old" : bytes == now ? "new" : "torn");

    // What the killed run left in the temporary folder is its own; the later run adds nothing.
    const std::vector<std::string> leftInTemp = EntriesOf(setup.TempFolderOfRun());
    const ConsoleOutcome later = setup.RunThroughCmd("apply");
    ASSERT_TRUE(later.ended) << later.err;
    EXPECT_EQ(later.exitCode, 0u) << "out:\n" << later.out << "err:\n" << later.err;
    const std::string last = LastLine(later.out);
    EXPECT_TRUE(last == "changed: patch applied to " + setup.install.SourceFile() ||
                last == "unchanged: already patched")
        << last;
    EXPECT_TRUE(ReadBytes(setup.install.SourceFile()) == now)
        << Difference(ReadBytes(setup.install.SourceFile()), old, now);
    // A save cut off midway is replaced by the later one.
    EXPECT_EQ(EntriesOf(setup.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), leftInTemp);
    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
    RecordProperty("unit_of_new_source", ReadBytes(setup.install.UnitFile()) ==
                                                 StandinUnitContent(setup.install.SourceFile(), now)
                                             ? "yes"
                                             : "no");
}

INSTANTIATE_TEST_SUITE_P(Moments, ConsoleKill, testing::ValuesIn(Moments),
                         [](const testing::TestParamInfo<Moment>& info) {
                             return std::string(info.param.name);
                         });

// The compiler found by the lookup and deleted before its start: the program is held while its
// save is under way, dcc32.exe goes, and the program is let go on.
TEST(ConsoleHeldMidway, CompilerDeletedDuringTheSaveIsExitCode6AndTheSourcePutBack) {
    const std::string old = OldSource();
    // Seeing the save under way and holding the program are two steps; should the save end
    // between them, the run is of no use here and is made again on a fresh installation.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ConsoleSetup setup;
        ASSERT_TRUE(setup.install.Ok());
        ASSERT_TRUE(WriteBytes(setup.install.SourceFile(), old));
        setup.install.PointRegistryHere();
        const ChildProcess::Start start = setup.StartOf("\"" + setup.Cli() + "\" apply");
        const auto saving = [&] { return EntriesOf(setup.VclFolder()).size() > 1; };

        ChildProcess child(start);
        ASSERT_EQ(child.Failure(), "");
        bool deleted = false;
        if (WaitWhileRunning(child, saving) && child.Pause()) {
            // The save's file still there: the program has not got as far as the compiler.
            if (saving())
                deleted = DeleteFileA(setup.install.CompilerFile().c_str()) != 0;
            child.Resume();
        }
        ASSERT_TRUE(child.WaitForEnd() && child.WaitForJobEmpty());
        if (!deleted)
            continue;

        const std::string source = setup.install.SourceFile();
        EXPECT_EQ(child.ExitCode(), 6u);
        EXPECT_EQ(ReadBytes(start.outPath),
                  "WinHelpViewer.pas patched...\r\nput back: " + source +
                      " holds its earlier bytes again\r\nunchanged: the compiler failed, the "
                      "source was put back\r\n");
        const std::string err = ReadBytes(start.errPath);
        EXPECT_NE(err.find("The compiler failed; " + source + " is put back as it was."),
                  std::string::npos)
            << err;
        const std::string bytes = ReadBytes(source);
        EXPECT_TRUE(bytes == old) << Difference(bytes, old, NewSource());
        EXPECT_FALSE(Exists(setup.install.CompilerLog()));
        EXPECT_EQ(EntriesOf(setup.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
        EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
        EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
        RecordProperty("attempts", attempt);
        return;
    }
    GTEST_SKIP() << "in five runs the save ended before the program could be held during it";
}

} // namespace
