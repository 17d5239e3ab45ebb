// quillmend-cli.exe during an apply on a large source. Killed at varied moments, as a deployment
// agent's time-out or a power cut ends it: afterwards the source holds either its old bytes or the
// complete new ones, never anything between; status names a rebuild that the kill left owed, and a
// later apply completes the job, the rebuild included. Every kill must land while the program
// runs, and across the table kills land during the save, between the save and the compiler's start,
// and while the compiler runs. A compiler that the killed run had started holds the lock it was
// handed until it ends: no run changes the source under it, and none has its unit overwritten by
// it. Held midway while the compiler is deleted: it cannot start the compiler, and puts the source
// back.

#include "cli/ConsoleRun_win.h"
#include "cli/SampleSources.h"
#include "fixtures/Fixtures.h"
#include "support/SameBytes.h"
#include "tools/harness/ReleaseEvent_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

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

// The files beside the source that tell how far a run got: the save writes the new bytes into
// the first and moves it over the source; the second is written before the save and goes only
// once the compiler has ended with 0.
std::string SaveFile(const SampleInstallation& install) {
    return install.VclFolder() + "WinHelpViewer.pa~";
}
std::string OwedRecord(const SampleInstallation& install) {
    return install.VclFolder() + "Quillmend.owed";
}
std::string LockFile(const SampleInstallation& install) {
    return install.VclFolder() + "Quillmend.lock";
}

// Cheap enough to poll, where reading 30 MB is not; -1 when the file cannot be looked at.
long long SizeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

long long NewSize() {
    static const long long size = static_cast<long long>(NewSource().size());
    return size;
}

// The stand-in logs its run before it waits for the test's word.
bool CompilerLogged(const SampleInstallation& install) {
    return ReadBytes(install.CompilerLog()).find("[run]") != std::string::npos;
}
// While the compiler of a killed run still runs: the lock file is there, and status without
// waiting ends busy, as any run that would not wait.
void ExpectLockHeldByTheCompiler(const ConsoleSetup& setup) {
    EXPECT_TRUE(Exists(LockFile(setup.install)));
    SCOPED_TRACE("status --wait 0 while the killed run's compiler runs");
    ExpectEndedBusy(RunToEnd(StartOfRun(setup, "status --wait 0", "busy-status")),
                    setup.install.SourceFile());
}

// Where a kill landed, as the disk shows it afterwards.
enum class Landing {
    AfterTheEnd,       // the program had ended by itself: nothing was killed
    BeforeTheSave,     // the old bytes, no save file beside them
    DuringTheSave,     // the old bytes, and the save's own file beside them
    BeforeTheCompiler, // the new bytes, and no run of the compiler had begun
    DuringTheCompiler, // the new bytes, and the compiler had begun (it waits until after the kill)
    Torn,              // anything else: a failure
};

const char* LandingText(Landing landing) {
    switch (landing) {
    case Landing::AfterTheEnd:
        return "after the program's end";
    case Landing::BeforeTheSave:
        return "before the save";
    case Landing::DuringTheSave:
        return "during the save";
    case Landing::BeforeTheCompiler:
        return "between the save and the compiler's start";
    case Landing::DuringTheCompiler:
        return "while the compiler ran";
    case Landing::Torn:
        break;
    }
    return "torn source";
}

// The stretches of a run that a kill must have hit somewhere in the table: those that leave a
// record of an owed rebuild with the source in each of its states.
constexpr Landing Phases[] = {Landing::DuringTheSave, Landing::BeforeTheCompiler,
                              Landing::DuringTheCompiler};

// What status may say after a kill that landed there (the exit code is 1 for all of them but
// "patched"). The record is on the disk before the save begins, and only a compiler run that has
// ended with 0 takes it away, which the held compiler never does before the kill.
std::vector<std::string> StatusAnswers(Landing landing) {
    switch (landing) {
    case Landing::AfterTheEnd:
        return {"patched"};
    case Landing::BeforeTheSave:
        // Killed before the record was written, or after it and before the save began.
        return {"not patched", "not patched, rebuild owed"};
    case Landing::DuringTheSave:
        return {"not patched, rebuild owed"};
    case Landing::BeforeTheCompiler:
    case Landing::DuringTheCompiler:
        return {"patched, rebuild owed"};
    case Landing::Torn:
        break;
    }
    return {};
}

// What the later apply may say: on the old bytes it makes the change, on the new ones it pays the
// rebuild that the record names. Already patched with nothing owed only when nothing was killed.
std::vector<std::string> ApplyAnswers(Landing landing, const std::string& source) {
    switch (landing) {
    case Landing::AfterTheEnd:
        return {"unchanged: already patched"};
    case Landing::BeforeTheSave:
    case Landing::DuringTheSave:
        return {"changed: patch applied to " + source};
    case Landing::BeforeTheCompiler:
    case Landing::DuringTheCompiler:
        return {"changed: owed rebuild done for " + source + " (patched)"};
    case Landing::Torn:
        break;
    }
    return {};
}

std::string Listed(const std::vector<std::string>& texts) {
    std::string list;
    for (const std::string& text : texts)
        list += (list.empty() ? "\"" : ", \"") + text + "\"";
    return list;
}

using Condition = std::function<bool(const ConsoleSetup&, const ChildProcess::Start&)>;

struct Moment {
    const char* name;
    // Polled until it holds; then the program is killed at once, or after the delay.
    Condition reached;
    DWORD delayMs = 0;
    // The landing that the moment is there to catch, a short stretch of the run: the program is
    // held as soon as the moment is seen and killed while held, so that the kill lands there and
    // not a little later.
    std::optional<Landing> aim{};
    // Once this holds, the moment can no longer come in this run: the program is killed as it is
    // (else it would be waited for until the ceiling, the compiler holding the program).
    Condition passed = [](const ConsoleSetup&, const ChildProcess::Start&) { return false; };
};

bool Always(const ConsoleSetup&, const ChildProcess::Start&) {
    return true;
}

// The save's own file beside the source: the new bytes are being written.
bool SaveUnderWay(const ConsoleSetup& setup, const ChildProcess::Start&) {
    return Exists(SaveFile(setup.install));
}

// The new bytes in place, the save's file gone, and the compiler not yet begun.
bool SaveDone(const ConsoleSetup& setup, const ChildProcess::Start&) {
    return SizeOf(setup.install.SourceFile()) == NewSize() && !Exists(SaveFile(setup.install)) &&
           !Exists(setup.install.CompilerLog());
}

bool CompilerStarted(const ConsoleSetup& setup, const ChildProcess::Start&) {
    return Exists(setup.install.CompilerLog());
}

const Moment Moments[] = {
    {"RightAfterStart", Always},
    // Printed just before the record and the save.
    {"StatusPrinted",
     [](const ConsoleSetup&, const ChildProcess::Start& start) {
         return ReadBytes(start.outPath).find("patched...") != std::string::npos;
     }},
    {"SaveUnderWay", SaveUnderWay, 0, Landing::DuringTheSave, CompilerStarted},
    {"SaveDone", SaveDone, 0, Landing::BeforeTheCompiler, CompilerStarted},
    // Made once to prove it can be, and again for the compiler's run.
    {"CaptureFileMade",
     [](const ConsoleSetup& setup, const ChildProcess::Start&) {
         return !EntriesOf(setup.TempFolderOfRun()).empty();
     }},
    {"CompilerStarted", CompilerStarted, 0, Landing::DuringTheCompiler},
    {"After20ms", Always, 20},
    {"After150ms", Always, 150},
    {"After600ms", Always, 600},
    {"After2000ms", Always, 2000},
};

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
// the disk is looked at. Two leftovers of Wine's are ended with the job, as a power cut would end
// them, as soon as nothing else of the job runs, since under Wine on a loaded machine each is now
// and then left running for good when its starter is killed just as it starts it: the compiler, as
// a process that has not begun its run (and so has not written its entry in the stand-in's log),
// and the program's console host, waiting for a program that has gone. Neither writes into the
// installation. Anything else still running, or the compiler once its run has begun, gets the
// whole ceiling of a loaded machine, and then fails the case, named.
void WaitForTheJob(const ChildProcess& child, const SampleInstallation& install) {
    const auto onlyLeftovers = [&] {
        const auto running = child.RunningImages();
        const bool compilerNotBegun = !CompilerLogged(install);
        return running && !running->empty() &&
               std::all_of(running->begin(), running->end(), [&](const std::string& image) {
                   return (compilerNotBegun && SamePath(image, install.CompilerFile())) ||
                          SamePath(image, ConsoleHost());
               });
    };
    bool leftovers = false;
    const bool settled = WaitFor([&] {
        if (child.WaitForJobEmpty(0))
            return true;
        leftovers = onlyLeftovers();
        return leftovers;
    });
    if (settled && leftovers) {
        testing::Test::RecordProperty("ended_with_the_job", child.JobMembersText());
        child.EndJob();
        ASSERT_TRUE(child.WaitForJobEmpty()) << child.JobMembersText();
        return;
    }
    ASSERT_TRUE(settled) << "still running after the kill: " << child.JobMembersText();
}

// How one kill went.
struct Kill {
    bool reached = false; // the moment came before the program was killed
    Landing landing = Landing::AfterTheEnd;
};

// One apply killed at the moment, the disk looked at, then a status and a later apply run to their
// end. Every check holds whatever the landing.
Kill KillThenStatusAndApply(const Moment& moment) {
    Kill kill;
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    const std::string old = OldSource();
    const std::string now = NewSource();
    const std::string source = install.SourceFile();
    // The compiler waits until the kill, so that the apply still runs at every moment of the table
    // however quick the machine is: a moment that came after its end would kill nothing.
    // The compiler waits for it before it reads the source; set on every way out of the case.
    ReleaseEvent release("Kill");
    const bool ready = install.Ok() && WriteBytes(source, old) && release.Ok();
    EXPECT_TRUE(ready) << "the installation could not be laid out";
    if (!ready)
        return kill;
    install.PointRegistryHere();
    install.SetCompilerSettings("wait=" + release.Name());

    const ChildProcess::Start start = setup.StartOf("\"" + setup.Cli() + "\" apply");
    bool killedRunning = false;
    DWORD exitCode = 0;
    {
        ChildProcess child(start);
        EXPECT_EQ(child.Failure(), "");
        if (!child.Failure().empty())
            return kill;
        // Should the program end before the moment comes, it is killed after its end: that fails
        // the case, and the checks below hold all the same.
        WaitWhileRunning(child, [&] {
            kill.reached = moment.reached(setup, start);
            return kill.reached || moment.passed(setup, start);
        });
        if (moment.aim && child.Pause()) {
            killedRunning = !child.HasEnded();
            child.Kill();
        } else {
            if (moment.delayMs > 0)
                WaitForSingleObject(child.Process(), moment.delayMs);
            killedRunning = !child.HasEnded();
            child.Kill();
        }
        exitCode = child.ExitCode();
        // A compiler that has logged its run waits for the word: it holds the lock that the
        // killed run handed it.
        if (killedRunning && CompilerLogged(install))
            ExpectLockHeldByTheCompiler(setup);
        release.Release();
        WaitForTheJob(child, install);
        if (testing::Test::HasFatalFailure())
            return kill;
    }
    // Gone with the last process that held it.
    EXPECT_FALSE(Exists(LockFile(install)));
    EXPECT_TRUE(killedRunning) << "apply had ended by itself before the kill (exit code "
                               << exitCode << "), although its compiler waits for the kill";

    const std::string bytes = ReadBytes(source);
    // The log of a compiler that the program had started before the kill: it ran on afterwards.
    const bool compilerBegun = CompilerLogged(install);
    kill.landing = !killedRunning ? Landing::AfterTheEnd
                   : bytes == now
                       ? (compilerBegun ? Landing::DuringTheCompiler : Landing::BeforeTheCompiler)
                   : bytes != old              ? Landing::Torn
                   : Exists(SaveFile(install)) ? Landing::DuringTheSave
                                               : Landing::BeforeTheSave;
    EXPECT_TRUE(SameBytesAsEither(bytes, old, now));

    // status names the state the source is in, and the rebuild owed whenever the record is there.
    // The record names the state the save was to give, whenever the kill came: it is written aside
    // and moved into place in one step.
    const bool recordThere = Exists(OwedRecord(install));
    if (recordThere) {
        EXPECT_EQ(ReadBytes(OwedRecord(install)), "patched\r\nunit: not patched\r\n")
            << "killed " << LandingText(kill.landing);
    }
    const ConsoleOutcome status = setup.RunThroughCmd("status");
    EXPECT_TRUE(status.ended) << status.err;
    const std::string stateLine = LastLine(status.out);
    const std::vector<std::string> allowed = StatusAnswers(kill.landing);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), stateLine), allowed.end())
        << "killed " << LandingText(kill.landing) << ", status said \"" << stateLine
        << "\"; allowed there: " << Listed(allowed);
    EXPECT_EQ(stateLine, std::string(bytes == now ? "patched" : "not patched") +
                             (recordThere ? ", rebuild owed" : ""));
    EXPECT_EQ(status.exitCode, stateLine == "patched" ? 0u : 1u) << "out:\n"
                                                                 << status.out << "err:\n"
                                                                 << status.err;

    const ConsoleOutcome later = setup.RunThroughCmd("apply");
    EXPECT_TRUE(later.ended) << later.err;
    EXPECT_EQ(later.exitCode, 0u) << "out:\n" << later.out << "err:\n" << later.err;
    const std::string last = LastLine(later.out);
    const std::vector<std::string> answers = ApplyAnswers(kill.landing, source);
    EXPECT_NE(std::find(answers.begin(), answers.end(), last), answers.end())
        << "killed " << LandingText(kill.landing) << ", the later apply said \"" << last
        << "\"; allowed there: " << Listed(answers);
    const std::string after = ReadBytes(source);
    EXPECT_TRUE(SameBytes(after, now));
    // A save cut off midway is replaced by the later one, and the rebuild it owed is paid.
    EXPECT_EQ(EntriesOf(install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(source, now));
    // What the killed run left in the temporary folder goes with the later runs, which add nothing.
    EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
    return kill;
}

// The whole table in one case: what it asks is that the kills, taken together, hit every phase.
TEST(ConsoleKill, KillsLeaveOldOrNewBytesTheOwedRebuildNamedAndALaterApplyCompletes) {
    // A moment aimed at a short stretch is seen, then the program is held: should the stretch end
    // between the two steps, that run has still been checked, and the kill is made again on a fresh
    // installation, a few times at most.
    constexpr int Runs = 5;
    std::map<Landing, int> landed;
    std::string notReached;
    for (const Moment& moment : Moments) {
        SCOPED_TRACE(moment.name);
        std::string landings;
        bool hit = false;
        for (int run = 1; run <= (moment.aim ? Runs : 1) && !hit; ++run) {
            const Kill kill = KillThenStatusAndApply(moment);
            if (HasFatalFailure())
                return;
            ++landed[kill.landing];
            landings += std::string(landings.empty() ? "" : ", ") + LandingText(kill.landing) +
                        (kill.reached ? "" : " (moment not reached)");
            hit = kill.reached && (!moment.aim || kill.landing == *moment.aim);
        }
        RecordProperty(std::string(moment.name) + "_landed", landings);
        if (!hit)
            notReached +=
                std::string(notReached.empty() ? "" : "; ") + moment.name + ": " + landings;
    }
    if (!notReached.empty())
        RecordProperty("moments_not_reached", notReached);
    for (const Landing phase : Phases) {
        EXPECT_GT(landed[phase], 0) << "no kill of the table landed " << LandingText(phase)
                                    << "; moments not reached: " << notReached;
    }
}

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
        const auto saving = [&] { return SaveUnderWay(setup, start); };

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
        // No compiler touched the unit: nothing is owed, and no record is left.
        EXPECT_EQ(err.find("A rebuild is owed"), std::string::npos) << err;
        const std::string bytes = ReadBytes(source);
        EXPECT_TRUE(SameBytes(bytes, old));
        EXPECT_FALSE(Exists(setup.install.CompilerLog()));
        EXPECT_EQ(EntriesOf(setup.install.VclFolder()),
                  std::vector<std::string>{"WinHelpViewer.pas"});
        EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
        EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
        RecordProperty("attempts", attempt);
        return;
    }
    FAIL() << "in five runs the save ended before the program could be held during it";
}

// An apply killed while its compiler waits, and a remove started at once. The compiler holds the
// lock that the killed run handed it: a remove that would not wait ends busy, and one that waits
// starts only once that compiler has ended, so its own compiler's unit is the last one written.
// Were the lock the killed run's alone, the remove would save and compile while the old compiler
// still ran, and whichever compiler ended last would leave its unit.
TEST(ConsoleKilledWhileCompiling, ItsCompilerHoldsTheLockUntilItEndsAndARemoveComesAfterIt) {
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    const std::string source = install.SourceFile();
    ASSERT_TRUE(WriteBytes(source, NotPatched()));
    ASSERT_TRUE(WriteBytes(install.UnitFile(), StandinUnitContent(source, NotPatched())));
    install.PointRegistryHere();
    ReleaseEvent release("KilledCompiler");
    ASSERT_TRUE(release.Ok());
    install.SetCompilerSettings("wait=" + release.Name());

    const ChildProcess::Start applyStart = StartOfRun(setup, "apply", "apply");
    ChildProcess apply(applyStart);
    ASSERT_EQ(apply.Failure(), "");
    ASSERT_TRUE(WaitWhileRunning(apply, [&] { return CompilerLogged(install); }))
        << "the compiler never started: " << ReadBytes(applyStart.outPath);
    apply.Kill();
    ASSERT_TRUE(apply.HasEnded());

    // What the killed run left: the new source, the record of the rebuild it owes, the unit as it
    // was, and the lock, held by its compiler.
    const std::string unit = ReadBytes(install.UnitFile());
    EXPECT_EQ(unit, StandinUnitContent(source, NotPatched()));
    EXPECT_EQ(ReadBytes(source), Patched());
    EXPECT_EQ(ReadBytes(OwedRecord(install)), "patched\r\nunit: not patched\r\n");
    EXPECT_TRUE(Exists(LockFile(install)));

    // A remove that would not wait. Had it taken the lock, its compiler would wait for the word as
    // the first one does: so it is watched until it ends or a second compiler logs its run.
    {
        const ChildProcess::Start busyStart = StartOfRun(setup, "remove --wait 0", "busy");
        ChildProcess busy(busyStart);
        ASSERT_EQ(busy.Failure(), "");
        WaitWhileRunning(busy, [&] { return CompilerRuns(install) > 1; });
        if (busy.HasEnded()) {
            ExpectEndedBusy(OutcomeOf(busy, busyStart), source);
        } else {
            ADD_FAILURE() << "remove --wait 0 started a compiler while the killed run's still ran: "
                          << ReadBytes(busyStart.outPath);
        }
    }
    EXPECT_EQ(ReadBytes(source), Patched());
    EXPECT_EQ(ReadBytes(install.UnitFile()), unit);
    EXPECT_EQ(ReadBytes(OwedRecord(install)), "patched\r\nunit: not patched\r\n");
    EXPECT_TRUE(Exists(LockFile(install)));

    // A remove with the default wait waits, having printed nothing, for as long as the compiler
    // runs (a status that would not wait, run meanwhile, gives it time to get to the lock).
    const ChildProcess::Start removeStart = StartOfRun(setup, "remove", "remove");
    ChildProcess remove(removeStart);
    ASSERT_EQ(remove.Failure(), "");
    ExpectLockHeldByTheCompiler(setup);
    EXPECT_FALSE(remove.HasEnded()) << ReadBytes(removeStart.outPath);
    EXPECT_EQ(ReadBytes(removeStart.outPath), "");
    EXPECT_EQ(CompilerRuns(install), 1);

    release.Release();
    const ConsoleOutcome removed = OutcomeOf(remove, removeStart);
    ASSERT_TRUE(removed.ended);
    EXPECT_EQ(removed.exitCode, 0u) << "out:\n" << removed.out << "err:\n" << removed.err;
    // The record names the patched state, which the source holds: the remove changes it as ever,
    // and its compiler's run pays the debt.
    EXPECT_EQ(LastLine(removed.out), "changed: patch removed from " + source);
    EXPECT_EQ(removed.err, "");

    // Once every process has ended, the killed run's compiler too, nothing writes any more.
    WaitForTheJob(apply, install);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(ReadBytes(source), Removed());
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(source, Removed()));
    EXPECT_EQ(CompilerRuns(install), 2);
    EXPECT_EQ(EntriesOf(install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
    // The killed run's capture files stay while its compiler writes into them; the runs after it
    // leave nothing there of their own.
    const std::string killedRun = "quillmend-cli-" + std::to_string(apply.Id()) + "-";
    for (const std::string& name : EntriesOf(setup.TempFolderOfRun()))
        EXPECT_EQ(name.rfind(killedRun, 0), 0u) << name;
}

} // namespace
