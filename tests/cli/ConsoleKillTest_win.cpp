// quillmend-cli.exe during an apply on a large source. Killed at varied moments, as a deployment
// agent's time-out or a power cut ends it: afterwards the source holds either its old bytes or the
// complete new ones, never anything between, and a later apply completes the job. Every kill must
// land while the program runs, and one of them while its save is under way. Held midway while the
// compiler is deleted: it cannot start the compiler, and puts the source back.

#include "cli/ConsoleRun_win.h"
#include "fixtures/Fixtures.h"
#include "tools/harness/ReleaseEvent_win.h"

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
    // The moment of the table whose kill must land while the save is under way: the program is
    // held once its save has begun and killed while held, so that the kill lands there and not a
    // little later.
    bool duringTheSave = false;
};

void PrintTo(const Moment& m, std::ostream* os) {
    *os << m.name;
}

bool Always(const ConsoleSetup&, const ChildProcess::Start&) {
    return true;
}

// The save's own file beside the source: the new bytes are being written.
bool SaveUnderWay(const ConsoleSetup& setup, const ChildProcess::Start&) {
    return EntriesOf(setup.install.VclFolder()).size() > 1;
}

const Moment Moments[] = {
    {"RightAfterStart", Always},
    // Printed just before the save begins.
    {"StatusPrinted",
     [](const ConsoleSetup&, const ChildProcess::Start& start) {
         return ReadBytes(start.outPath).find("patched...") != std::string::npos;
     }},
    {"SaveUnderWay", SaveUnderWay, 0, true},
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

// Where a kill landed, as the disk shows it afterwards.
enum class Landing {
    AfterTheEnd,   // the program had ended by itself: nothing was killed
    BeforeTheSave, // the old bytes, nothing beside them
    DuringTheSave, // the old bytes, and the save's own file beside them
    AfterTheSave,  // the new bytes
    Torn,          // anything else: a failure
};

const char* LandingText(Landing landing) {
    switch (landing) {
    case Landing::AfterTheEnd:
        return "after the program's end";
    case Landing::BeforeTheSave:
        return "before the save";
    case Landing::DuringTheSave:
        return "during the save";
    case Landing::AfterTheSave:
        return "after the save";
    case Landing::Torn:
        break;
    }
    return "torn source";
}

bool SamePath(const std::string& a, const std::string& b) {
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Wine's console host of a console program, which Wine starts from inside that program as it
// starts.
std::string ConsoleHost() {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    return std::string(system, length) + "\\conhost.exe";
}

// Once the program is killed, what it started runs to its end: nothing may write any more when
// the disk is looked at. Two leftovers of Wine's are ended with the job after a minute, as a power
// cut would end them, since under Wine on a loaded machine each is now and then left running for
// good when its starter is killed just as it starts it: the compiler, as a process that never
// runs (and so never writes its entry in the stand-in's log), and the program's console host,
// waiting for a program that has gone. They never write into the installation. Anything else
// still running, or the compiler once its run has begun, gets the whole ceiling of a loaded
// machine, and then fails the case, named.
void WaitForTheJob(const ChildProcess& child, const SampleInstallation& install) {
    constexpr DWORD GraceMs = 60 * 1000;
    if (child.WaitForJobEmpty(GraceMs))
        return;
    const auto running = child.RunningImages();
    const bool compilerNeverRan =
        ReadBytes(install.CompilerLog()).find("[run]") == std::string::npos;
    const bool onlyLeftovers =
        running && !running->empty() &&
        std::all_of(running->begin(), running->end(), [&](const std::string& image) {
            return (compilerNeverRan && SamePath(image, install.CompilerFile())) ||
                   SamePath(image, ConsoleHost());
        });
    if (onlyLeftovers) {
        testing::Test::RecordProperty("ended_with_the_job", child.JobMembersText());
        child.EndJob();
        ASSERT_TRUE(child.WaitForJobEmpty()) << child.JobMembersText();
        return;
    }
    ASSERT_TRUE(child.WaitForJobEmpty()) << "still running after the kill: " << child.JobMembersText();
}

// One apply killed at the moment, the disk looked at, and a later apply run to its end. Every check
// holds whatever the landing, which comes back in landing.
void KillAndApplyAgain(const Moment& moment, Landing& landing) {
    ConsoleSetup setup;
    ASSERT_TRUE(setup.install.Ok());
    const std::string old = OldSource();
    const std::string now = NewSource();
    ASSERT_TRUE(WriteBytes(setup.install.SourceFile(), old));
    setup.install.PointRegistryHere();
    // The compiler waits until the kill, so that the apply still runs at every moment of the table
    // however quick the machine is: a moment that came after its end would kill nothing.
    // The compiler waits for it before it reads the source; set on every way out of the case.
    ReleaseEvent release("Kill");
    ASSERT_TRUE(release.Ok());
    setup.install.SetCompilerSettings("wait=" + release.Name());

    const ChildProcess::Start start = setup.StartOf("\"" + setup.Cli() + "\" apply");
    bool killedRunning = false;
    DWORD exitCode = 0;
    {
        ChildProcess child(start);
        ASSERT_EQ(child.Failure(), "");
        // Should the program end before the moment comes, it is killed after its end: that fails
        // the case, and the checks below hold all the same.
        WaitWhileRunning(child, [&] { return moment.reached(setup, start); });
        if (moment.duringTheSave && child.Pause()) {
            killedRunning = !child.HasEnded();
            child.Kill();
        } else {
            if (moment.delayMs > 0)
                WaitForSingleObject(child.Process(), moment.delayMs);
            killedRunning = !child.HasEnded();
            child.Kill();
        }
        exitCode = child.ExitCode();
        release.Release();
        WaitForTheJob(child, setup.install);
        if (testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_TRUE(killedRunning) << "apply had ended by itself before the kill (exit code "
                               << exitCode << "), although its compiler waits for the kill";

    const std::string bytes = ReadBytes(setup.install.SourceFile());
    const bool saveFileThere = EntriesOf(setup.install.VclFolder()).size() > 1;
    landing = !killedRunning             ? Landing::AfterTheEnd
              : bytes == now             ? Landing::AfterTheSave
              : bytes != old             ? Landing::Torn
              : saveFileThere            ? Landing::DuringTheSave
                                         : Landing::BeforeTheSave;
    EXPECT_TRUE(bytes == old || bytes == now) << Difference(bytes, old, now);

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
    EXPECT_EQ(EntriesOf(setup.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    // What the killed run left in the temporary folder goes with the later run, which adds nothing.
    EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
}

class ConsoleKill : public testing::TestWithParam<Moment> {};

TEST_P(ConsoleKill, LeavesOldOrNewBytesAndALaterApplyCompletes) {
    const Moment& moment = GetParam();
    // Seeing the save under way and holding the program are two steps; should the save end between
    // them, that run has still been checked, and the kill is made again on a fresh installation.
    constexpr int Runs = 5;
    Landing landing = Landing::AfterTheEnd;
    std::string landings;
    int run = 0;
    do {
        ++run;
        KillAndApplyAgain(moment, landing);
        if (HasFatalFailure())
            return;
        landings += std::string(landings.empty() ? "" : ", ") + LandingText(landing);
    } while (moment.duringTheSave && landing != Landing::DuringTheSave && run < Runs);
    RecordProperty("kills_landed", landings);

    if (moment.duringTheSave) {
        EXPECT_EQ(landing, Landing::DuringTheSave)
            << moment.name << ": in " << Runs
            << " runs no kill landed while the save was under way: " << landings;
    }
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
        const auto saving = [&] { return EntriesOf(setup.install.VclFolder()).size() > 1; };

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
        EXPECT_EQ(EntriesOf(setup.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
        EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
        EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
        RecordProperty("attempts", attempt);
        return;
    }
    GTEST_SKIP() << "in five runs the save ended before the program could be held during it";
}

} // namespace
