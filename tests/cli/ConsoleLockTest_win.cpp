// quillmend-cli.exe runs that meet one another on one installation: two started together, one
// started while another's compiler is held, one started while the lock file is held by someone
// else. A run either does its whole job on what the other left, or ends with 8 having changed
// nothing; status takes the lock as well, and answers only from between two runs. The source, the
// unit and the files beside the source agree afterwards. A compiler that ended with 0 while
// another program held the record open: the change stands, and the record stays for the next run.
// And a source whose path is exactly as long as the system allows: the files of the save and of
// the lock beside it still fit.

#include "cli/ConsoleRun_win.h"
#include "cli/SampleSources.h"
#include "tools/harness/ReleaseEvent_win.h"
#include "tools/harness/SystemText_win.h"
#include "tools/standin-compiler/StandinRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

std::string LockFile(const SampleInstallation& install) {
    return install.VclFolder() + "Quillmend.lock";
}
std::string OwedRecord(const SampleInstallation& install) {
    return install.VclFolder() + "Quillmend.owed";
}

// The installation as if the compiler had last run on this source: the unit always shows what the
// source holds, before a run as after it.
void StartFrom(const SampleInstallation& install, const std::string& source) {
    ASSERT_TRUE(WriteBytes(install.SourceFile(), source));
    ASSERT_TRUE(WriteBytes(install.UnitFile(), StandinUnitContent(install.SourceFile(), source)));
    DeleteFileA(install.CompilerLog().c_str());
}

// The text with {source} made the source's path.
std::string WithSource(std::string text, const std::string& sourcePath) {
    const std::string mark = "{source}";
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + sourcePath.size()))
        text.replace(at, mark.size(), sourcePath);
    return text;
}

bool IsApply(const std::string& arguments) {
    return arguments.rfind("apply", 0) == 0;
}
bool WaitsNot(const std::string& arguments) {
    return arguments.find("--wait 0") != std::string::npos;
}

// What a run that has the installation to itself does with a source, as the commands are
// documented: the last line it prints, the source it leaves, and whether it runs the compiler.
struct Step {
    std::string last;
    std::string after;
    bool compiles;
};

Step Expected(const std::string& arguments, const std::string& before,
              const std::string& sourcePath) {
    const bool patched = before == Patched();
    if (IsApply(arguments))
        return patched ? Step{"unchanged: already patched", before, false}
                       : Step{"changed: patch applied to " + sourcePath, Patched(), true};
    return patched ? Step{"changed: patch removed from " + sourcePath, Removed(), true}
                   : Step{"unchanged: not patched", before, false};
}

// status with --wait 0 while another holds the lock: busy at once, as apply and remove end.
void ExpectBusyStatus(const ConsoleSetup& setup, const std::string& sourcePath) {
    const ConsoleOutcome status = setup.RunThroughCmd("status --wait 0");
    ASSERT_TRUE(status.ended) << status.err;
    SCOPED_TRACE("status --wait 0");
    ExpectEndedBusy(status, sourcePath);
}

// A status that waited for the lock: one of the answers, alone on standard output, the exit code
// its state's (0 for patched, 1 for not patched), nothing on standard error.
void ExpectStatusSaid(const ConsoleOutcome& status, const std::vector<std::string>& answers) {
    SCOPED_TRACE("status after the wait");
    ASSERT_TRUE(status.ended) << status.err;
    const std::string said = LastLine(status.out);
    EXPECT_NE(std::find(answers.begin(), answers.end(), said), answers.end()) << status.out;
    EXPECT_EQ(status.out, said + "\r\n");
    EXPECT_EQ(status.exitCode, said == "patched" ? 0u : 1u) << status.out << status.err;
    EXPECT_EQ(status.err, "");
}

// Nothing is left beside the source, in the temporary folder or in the current folder.
void ExpectNothingLeft(const ConsoleSetup& setup) {
    EXPECT_EQ(EntriesOf(setup.install.VclFolder()), std::vector<std::string>{"WinHelpViewer.pas"});
    EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
    EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Two runs started together, round after round.

struct Pair {
    std::string name;
    std::string source; // at the start of each round
    std::array<std::string, 2> arguments;
    // Both would change the source and neither waits: the one that takes the lock holds it until
    // its compiler is let go, which is after the other has ended, so the other must find it held.
    bool oneBusy = false;
};

void PrintTo(const Pair& p, std::ostream* os) {
    *os << p.name;
}

std::vector<Pair> Pairs() {
    return {
        {"ApplyAndApply", NotPatched(), {"apply", "apply"}},
        {"ApplyAndApplyNoWait", NotPatched(), {"apply --wait 0", "apply --wait 0"}, true},
        {"ApplyAndRemove", NotPatched(), {"apply", "remove"}},
        {"ApplyNoWaitAndRemove", NotPatched(), {"apply --wait 0", "remove"}},
        {"RemoveAndApplyNoWait", Patched(), {"remove", "apply --wait 0"}},
        {"RemoveAndRemoveNoWait", Patched(), {"remove --wait 0", "remove --wait 0"}, true},
    };
}

class ConsoleTogether : public testing::TestWithParam<Pair> {};

TEST_P(ConsoleTogether, EachRunDoesItsWholeJobOrEndsBusyAndTheInstallationAgrees) {
    const Pair& pair = GetParam();
    // The two runs meet at different points from round to round.
    constexpr int Rounds = 3;
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    install.PointRegistryHere();
    const std::string sourcePath = install.SourceFile();
    int busyRuns = 0;

    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        StartFrom(install, pair.source);
        if (HasFatalFailure())
            return;
        // A compiler waits until its run and the other have met; set on every way out.
        ReleaseEvent release("Together");
        ASSERT_TRUE(release.Ok());
        install.SetCompilerSettings("wait=" + release.Name());

        std::array<ChildProcess::Start, 2> starts;
        std::array<ConsoleOutcome, 2> runs;
        int compilersAtOnce = 0;
        {
            std::array<std::unique_ptr<ChildProcess>, 2> children;
            for (int i = 0; i < 2; ++i) {
                starts[i] = StartOfRun(setup, pair.arguments[i], "run" + std::to_string(i));
                children[i] = std::make_unique<ChildProcess>(starts[i]);
                ASSERT_EQ(children[i]->Failure(), "");
            }
            // Let go once a compiler waits, its run holding the lock, and every other run that
            // would not wait has ended (having found the lock held, or come after it); or once
            // both have ended without a compiler. Only a run that holds the lock has printed
            // anything before it ends: the status line of its change.
            const bool met = WaitFor([&] {
                const int compilers = CompilerRuns(install);
                compilersAtOnce = std::max(compilersAtOnce, compilers);
                if (children[0]->HasEnded() && children[1]->HasEnded())
                    return true;
                if (compilers == 0)
                    return false;
                for (int i = 0; i < 2; ++i) {
                    if (WaitsNot(pair.arguments[i]) && !children[i]->HasEnded() &&
                        ReadBytes(starts[i].outPath).empty())
                        return false;
                }
                return true;
            });
            EXPECT_TRUE(met) << "neither a compiler waiting nor both runs ended";
            release.Release();
            for (int i = 0; i < 2; ++i)
                runs[i] = OutcomeOf(*children[i], starts[i]);
        }
        // Each holds the lock for the whole of its compiler's run, and every compiler waits until
        // it is let go: two of them before that would have run at once.
        EXPECT_LE(compilersAtOnce, 1) << "the compilers of both runs ran at once";

        std::vector<int> done;
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(pair.arguments[i]);
            const ConsoleOutcome& run = runs[i];
            ASSERT_TRUE(run.ended) << run.err;
            const std::string last = LastLine(run.out);
            if (run.exitCode == 8) {
                ExpectEndedBusy(run, sourcePath);
                ++busyRuns;
                continue;
            }
            EXPECT_EQ(run.exitCode, 0u) << "out:\n" << run.out << "err:\n" << run.err;
            EXPECT_EQ(run.err, "");
            const std::vector<std::string> honest =
                IsApply(pair.arguments[i])
                    ? std::vector<std::string>{"changed: patch applied to " + sourcePath,
                                               "unchanged: already patched"}
                    : std::vector<std::string>{"changed: patch removed from " + sourcePath,
                                               "unchanged: not patched"};
            EXPECT_NE(std::find(honest.begin(), honest.end(), last), honest.end()) << last;
            done.push_back(i);
        }
        ASSERT_FALSE(done.empty()) << "both runs ended busy, but one of them held the lock";
        if (pair.oneBusy) {
            EXPECT_EQ(done.size(), 1u) << "neither run found the other's lock held";
        }

        // The runs that ended 0 ran one after the other, in some order: each said what it did
        // to the source that the one before it left. Those that ended 8 did nothing.
        std::vector<int> order = done;
        bool explained = false;
        Step outcome{"", pair.source, false};
        int compiled = 0;
        do {
            std::string source = pair.source;
            int compiles = 0;
            bool fits = true;
            for (int i : order) {
                const Step step = Expected(pair.arguments[i], source, sourcePath);
                fits = fits && step.last == LastLine(runs[i].out);
                source = step.after;
                compiles += step.compiles ? 1 : 0;
            }
            if (fits) {
                explained = true;
                outcome.after = source;
                compiled = compiles;
            }
        } while (!explained && std::next_permutation(order.begin(), order.end()));
        EXPECT_TRUE(explained) << "no order of the runs that ended 0 gives what they said: "
                               << LastLine(runs[0].out) << " / " << LastLine(runs[1].out);

        const std::string now = ReadBytes(sourcePath);
        EXPECT_EQ(now, outcome.after);
        EXPECT_TRUE(std::any_of(done.begin(), done.end(), [&](int i) {
            return IsApply(pair.arguments[i]) == (now == Patched());
        })) << "the source is in a state that no run that ended 0 asked for";
        EXPECT_EQ(CompilerRuns(install), compiled) << ReadBytes(install.CompilerLog());
        EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(sourcePath, now));
        ExpectNothingLeft(setup);
        if (HasFailure())
            return;
    }
    RecordProperty("busy_runs", busyRuns);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConsoleTogether, testing::ValuesIn(Pairs()),
                         [](const testing::TestParamInfo<Pair>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// A second run started while the first one's compiler is held.

struct Held {
    std::string name{};
    std::string source{};
    std::string first{}, second{}; // the arguments of the two runs
    // While the first one's compiler is held: the record beside the source.
    std::string record{};
    // What a status started while the first one's compiler is held says once it has the lock: the
    // state left by a run that has ended, the first or a second that waits and came before it.
    // Never a rebuild owed, which only the middle of a run shows.
    std::vector<std::string> status{};
    bool secondWaits = false; // else it ends with 8 at once
    // {source}: the source's path.
    std::string firstLast{};
    std::string secondLast{}; // for a second that waits
    std::string after{};
    int compilerRuns = 0;
};

void PrintTo(const Held& h, std::ostream* os) {
    *os << h.name;
}

std::vector<Held> HeldCases() {
    const std::string applied = "changed: patch applied to {source}";
    const std::string removed = "changed: patch removed from {source}";
    return {
        // clang-format off
        {.name = "ApplyThenApplyNoWait", .source = NotPatched(), .first = "apply",
         .second = "apply --wait 0", .record = "patched\r\nunit: not patched\r\n", .status = {"patched"},
         .firstLast = applied, .after = Patched(), .compilerRuns = 1},
        {.name = "ApplyThenRemoveNoWait", .source = NotPatched(), .first = "apply",
         .second = "remove --wait 0", .record = "patched\r\nunit: not patched\r\n", .status = {"patched"},
         .firstLast = applied, .after = Patched(), .compilerRuns = 1},
        {.name = "ApplyThenRemove", .source = NotPatched(), .first = "apply", .second = "remove",
         .record = "patched\r\nunit: not patched\r\n", .status = {"patched", "not patched"}, .secondWaits = true,
         .firstLast = applied, .secondLast = removed, .after = Removed(), .compilerRuns = 2},
        {.name = "RemoveThenApply", .source = Patched(), .first = "remove", .second = "apply",
         .record = "not patched\r\nunit: patched\r\n", .status = {"not patched", "patched"}, .secondWaits = true,
         .firstLast = removed, .secondLast = applied, .after = Patched(), .compilerRuns = 2},
        {.name = "ApplyThenApply", .source = NotPatched(), .first = "apply", .second = "apply",
         .record = "patched\r\nunit: not patched\r\n", .status = {"patched"}, .secondWaits = true,
         .firstLast = applied, .secondLast = "unchanged: already patched", .after = Patched(),
         .compilerRuns = 1},
        // clang-format on
    };
}

class ConsoleWhileHeld : public testing::TestWithParam<Held> {};

TEST_P(ConsoleWhileHeld, SecondRunEndsBusyAtOnceOrWaitsAndWorksOnWhatTheFirstLeft) {
    const Held& c = GetParam();
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    StartFrom(install, c.source);
    install.PointRegistryHere();
    const std::string sourcePath = install.SourceFile();
    ReleaseEvent release("Held");
    ASSERT_TRUE(release.Ok());
    install.SetCompilerSettings("wait=" + release.Name());

    const ChildProcess::Start firstStart = StartOfRun(setup, c.first, "first");
    const ChildProcess::Start secondStart = StartOfRun(setup, c.second, "second");
    ChildProcess first(firstStart);
    ASSERT_EQ(first.Failure(), "");
    ASSERT_TRUE(WaitWhileRunning(first, [&] { return CompilerRuns(install) == 1; }))
        << "the first run's compiler never started: " << ReadBytes(firstStart.outPath);

    // As the first run leaves it until its compiler is let go.
    const std::string source = ReadBytes(sourcePath);
    const std::string unit = ReadBytes(install.UnitFile());
    EXPECT_EQ(ReadBytes(OwedRecord(install)), c.record);

    ChildProcess second(secondStart);
    ASSERT_EQ(second.Failure(), "");
    // status takes the lock as apply and remove do, so that it never answers from the middle of a
    // run: with the default wait it waits beside the second run...
    const ChildProcess::Start statusStart = StartOfRun(setup, "status", "status");
    ChildProcess status(statusStart);
    ASSERT_EQ(status.Failure(), "");
    // ...and without waiting it ends busy at once.
    ExpectBusyStatus(setup, sourcePath);
    if (!c.secondWaits) {
        // A compiler of its own would wait as the first one's does.
        WaitFor([&] { return second.HasEnded() || CompilerRuns(install) > 1; });
        EXPECT_FALSE(first.HasEnded());
        if (second.HasEnded())
            ExpectEndedBusy(OutcomeOf(second, secondStart), sourcePath);
        else
            ADD_FAILURE() << "the second run started a compiler: "
                          << ReadBytes(secondStart.outPath);
    } else {
        // Still waiting for the lock, having done nothing.
        EXPECT_FALSE(second.HasEnded()) << ReadBytes(secondStart.outPath);
        EXPECT_EQ(ReadBytes(secondStart.outPath), "");
    }
    EXPECT_FALSE(status.HasEnded()) << ReadBytes(statusStart.outPath);
    EXPECT_EQ(ReadBytes(statusStart.outPath), "");
    EXPECT_EQ(ReadBytes(sourcePath), source);
    EXPECT_EQ(ReadBytes(install.UnitFile()), unit);
    EXPECT_EQ(ReadBytes(OwedRecord(install)), c.record);
    EXPECT_EQ(CompilerRuns(install), 1);

    release.Release();
    const ConsoleOutcome firstRun = OutcomeOf(first, firstStart);
    ASSERT_TRUE(firstRun.ended);
    EXPECT_EQ(firstRun.exitCode, 0u) << firstRun.out << firstRun.err;
    EXPECT_EQ(LastLine(firstRun.out), WithSource(c.firstLast, sourcePath));
    if (c.secondWaits) {
        const ConsoleOutcome secondRun = OutcomeOf(second, secondStart);
        ASSERT_TRUE(secondRun.ended);
        EXPECT_EQ(secondRun.exitCode, 0u) << secondRun.out << secondRun.err;
        EXPECT_EQ(LastLine(secondRun.out), WithSource(c.secondLast, sourcePath));
        EXPECT_EQ(secondRun.err, "");
    }
    ExpectStatusSaid(OutcomeOf(status, statusStart), c.status);
    const std::string now = ReadBytes(sourcePath);
    EXPECT_EQ(now, c.after);
    EXPECT_EQ(CompilerRuns(install), c.compilerRuns);
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(sourcePath, now));
    ExpectNothingLeft(setup);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleWhileHeld, testing::ValuesIn(HeldCases()),
                         [](const testing::TestParamInfo<Held>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// The lock file held by another program, as one that is not ours would hold it: open, shared with
// no one, and left behind when let go.

struct LockCase {
    std::string name{};
    std::string source{};
    std::string arguments{};
    bool waits = false;  // else it ends with 8 while the lock is held
    std::string retry{}; // for one that ended 8: run again once the lock is let go
    // What a status started while the lock is held says once it has the lock: the state before
    // the run, or, beside a run that waits too and came first, the state after it.
    std::vector<std::string> status{};
    std::string last{}; // of the run that does the work; {source}: the source's path
    std::string after{};
};

void PrintTo(const LockCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<LockCase> LockCases() {
    return {
        // clang-format off
        {.name = "ApplyNoWait", .source = NotPatched(), .arguments = "apply --wait 0",
         .retry = "apply", .status = {"not patched"}, .last = "changed: patch applied to {source}",
         .after = Patched()},
        {.name = "RemoveNoWait", .source = Patched(), .arguments = "remove --wait 0",
         .retry = "remove", .status = {"patched"}, .last = "changed: patch removed from {source}",
         .after = Removed()},
        {.name = "ApplyWaits", .source = NotPatched(), .arguments = "apply", .waits = true,
         .status = {"not patched", "patched"}, .last = "changed: patch applied to {source}",
         .after = Patched()},
        {.name = "RemoveWaits", .source = Patched(), .arguments = "remove", .waits = true,
         .status = {"patched", "not patched"}, .last = "changed: patch removed from {source}",
         .after = Removed()},
        // clang-format on
    };
}

class ConsoleLockFileHeld : public testing::TestWithParam<LockCase> {};

TEST_P(ConsoleLockFileHeld, ChangesNothingWhileHeldAndWorksOnceLetGo) {
    const LockCase& c = GetParam();
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    StartFrom(install, c.source);
    install.PointRegistryHere();
    const std::string sourcePath = install.SourceFile();
    const std::string unit = ReadBytes(install.UnitFile());

    HeldFile lock(LockFile(install), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(lock.Ok()) << "cannot make " << LockFile(install) << ": error " << GetLastError();
    const ChildProcess::Start start = StartOfRun(setup, c.arguments, "run");
    ChildProcess child(start);
    ASSERT_EQ(child.Failure(), "");
    // status takes the lock too: with the default wait it waits while the file is held, without
    // waiting it ends busy.
    const ChildProcess::Start statusStart = StartOfRun(setup, "status", "status");
    ChildProcess status(statusStart);
    ASSERT_EQ(status.Failure(), "");
    ExpectBusyStatus(setup, sourcePath);
    if (!c.waits) {
        ASSERT_TRUE(child.WaitForEnd());
        ExpectEndedBusy(OutcomeOf(child, start), sourcePath);
    } else {
        EXPECT_FALSE(child.HasEnded()) << ReadBytes(start.outPath);
        EXPECT_EQ(ReadBytes(start.outPath), "");
    }
    EXPECT_FALSE(status.HasEnded()) << ReadBytes(statusStart.outPath);
    EXPECT_EQ(ReadBytes(statusStart.outPath), "");
    EXPECT_EQ(ReadBytes(sourcePath), c.source);
    EXPECT_EQ(ReadBytes(install.UnitFile()), unit);
    EXPECT_FALSE(Exists(install.CompilerLog()));
    EXPECT_EQ(EntriesOf(install.VclFolder()),
              (std::vector<std::string>{"Quillmend.lock", "WinHelpViewer.pas"}));

    // Let go, the file stays where it was: the next run takes it, and it goes with that run.
    lock.LetGo();
    ExpectStatusSaid(OutcomeOf(status, statusStart), c.status);
    ConsoleOutcome worked;
    if (c.waits) {
        worked = OutcomeOf(child, start);
    } else {
        const ConsoleOutcome retried = setup.RunThroughCmd(c.retry);
        worked = {retried.ended, retried.exitCode, retried.out, retried.err};
    }
    ASSERT_TRUE(worked.ended) << worked.err;
    EXPECT_EQ(worked.exitCode, 0u) << worked.out << worked.err;
    EXPECT_EQ(LastLine(worked.out), WithSource(c.last, sourcePath));
    EXPECT_EQ(ReadBytes(sourcePath), c.after);
    EXPECT_EQ(CompilerRuns(install), 1);
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(sourcePath, c.after));
    ExpectNothingLeft(setup);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConsoleLockFileHeld, testing::ValuesIn(LockCases()),
                         [](const testing::TestParamInfo<LockCase>& info) {
                             return info.param.name;
                         });

// ---------------------------------------------------------------------------------------------
// A source whose path is as long as the system allows (MAX_PATH less its terminating zero). The
// save's file and the lock and record files are no longer than the source's path, so they fit.

struct AtTheLimitStep {
    std::string arguments;
    DWORD exitCode = 0;
    std::string last; // {source}: the source's path
    std::string after;
};

TEST(ConsoleAtThePathLimit, StatusApplyAndRemoveWork) {
    ConsoleSetup setup;
    ASSERT_TRUE(setup.install.Ok());
    // A second installation beside the setup's own, its root named so that the source's path has
    // exactly the length allowed; the registry names it, and the setup's folders serve its runs.
    std::string base = setup.install.Root();
    base.pop_back();
    base = base.substr(0, base.rfind('\\') + 1);
    const std::string sourceTail = "\\source\\Win32\\vcl\\WinHelpViewer.pas";
    const std::size_t pathLimit = MAX_PATH - 1;
    ASSERT_LE(base.size() + sourceTail.size() + 1, pathLimit)
        << "the temporary folder " << base << " leaves no room for a root name";
    const std::size_t nameLength = pathLimit - base.size() - sourceTail.size();
    // A folder name may have 255 characters; the root is made of two names if need be.
    std::string name = "Borland Delphi 2005 ";
    while (name.size() < nameLength)
        name += name.size() == 200 ? '\\' : 'x';
    name.resize(nameLength);
    if (name.back() == '\\')
        name.back() = 'x';
    const std::string root = base + name + "\\";
    const std::string sourcePath = root + "source\\Win32\\vcl\\WinHelpViewer.pas";
    ASSERT_EQ(sourcePath.size(), pathLimit);
    ASSERT_EQ(LayOutSampleInstallation(root), "");
    ASSERT_TRUE(
        WriteBytes(root + "lib\\WinHelpViewer.dcu", StandinUnitContent(sourcePath, NotPatched())));
    ASSERT_EQ(PointRootDirAt(root), "");
    RecordProperty("source_path_length", static_cast<int>(sourcePath.size()));

    const std::vector<AtTheLimitStep> steps = {
        {"status", 1, "not patched", NotPatched()},
        {"apply", 0, "changed: patch applied to {source}", Patched()},
        {"status", 0, "patched", Patched()},
        {"remove", 0, "changed: patch removed from {source}", Removed()},
    };
    for (const AtTheLimitStep& step : steps) {
        SCOPED_TRACE(step.arguments);
        const ConsoleOutcome outcome = setup.RunThroughCmd(step.arguments);
        ASSERT_TRUE(outcome.ended) << outcome.err;
        EXPECT_EQ(outcome.exitCode, step.exitCode) << "out:\n"
                                                   << outcome.out << "err:\n"
                                                   << outcome.err;
        EXPECT_EQ(LastLine(outcome.out), WithSource(step.last, sourcePath));
        EXPECT_EQ(ReadBytes(sourcePath), step.after);
        EXPECT_EQ(ReadBytes(root + "lib\\WinHelpViewer.dcu"),
                  StandinUnitContent(sourcePath, step.after));
        EXPECT_EQ(EntriesOf(root + "source\\Win32\\vcl\\"),
                  std::vector<std::string>{"WinHelpViewer.pas"});
        EXPECT_EQ(EntriesOf(setup.TempFolderOfRun()), std::vector<std::string>{});
        EXPECT_EQ(EntriesOf(setup.CurrentFolder()), std::vector<std::string>{});
    }
}

// ---------------------------------------------------------------------------------------------
// Another program reads the record while the compiler runs and lets others read it but not delete
// it, as a backup or a virus scanner may. The compiler ends with 0: the unit is built from the new
// source, so the change stands and the run ends 0; only the record cannot go, and it stays for the
// next run, which compiles once more.

TEST(ConsoleRecordHeldOpen, CompilerEndedWithZeroKeepsTheChangeAndTheRecordStays) {
    ConsoleSetup setup;
    const SampleInstallation& install = setup.install;
    ASSERT_TRUE(install.Ok());
    StartFrom(install, NotPatched());
    install.PointRegistryHere();
    const std::string sourcePath = install.SourceFile();
    const std::string record = OwedRecord(install);
    ReleaseEvent release("Record");
    ASSERT_TRUE(release.Ok());
    install.SetCompilerSettings("wait=" + release.Name());

    const ChildProcess::Start applyStart = StartOfRun(setup, "apply", "apply");
    ChildProcess apply(applyStart);
    ASSERT_EQ(apply.Failure(), "");
    ASSERT_TRUE(WaitWhileRunning(apply, [&] { return CompilerRuns(install) == 1; }))
        << "the compiler never started: " << ReadBytes(applyStart.outPath);
    ASSERT_EQ(ReadBytes(record), "patched\r\nunit: not patched\r\n");
    HeldFile reader(record, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_TRUE(reader.Ok()) << "cannot open " << record << ": error " << GetLastError();
    release.Release();
    const ConsoleOutcome applied = OutcomeOf(apply, applyStart);
    ASSERT_TRUE(applied.ended);
    EXPECT_EQ(applied.exitCode, 0u) << "out:\n" << applied.out << "err:\n" << applied.err;
    EXPECT_EQ(LastLine(applied.out), "changed: patch applied to " + sourcePath);
    // The removal's error as the window words a create error, then what it leaves.
    const std::string notRemoved = "Datei \"" + record + "\" kann nicht erstellt werden. " +
                                   SystemTextOf(ERROR_SHARING_VIOLATION) + ".\r\n";
    const std::string stays = "The record of the owed rebuild beside " + sourcePath +
                              " stays; the next apply or remove compiles once more.\r\n";
    EXPECT_EQ(applied.err, notRemoved + stays);
    EXPECT_EQ(ReadBytes(sourcePath), Patched());
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(sourcePath, Patched()));
    EXPECT_EQ(ReadBytes(record), "patched\r\nunit: not patched\r\n");
    EXPECT_EQ(EntriesOf(install.VclFolder()),
              (std::vector<std::string>{"Quillmend.owed", "WinHelpViewer.pas"}));
    reader.LetGo();

    // The record names the state the source holds: status says the rebuild is owed.
    const ConsoleOutcome status = setup.RunThroughCmd("status");
    ASSERT_TRUE(status.ended) << status.err;
    EXPECT_EQ(status.exitCode, 1u) << status.out << status.err;
    EXPECT_EQ(status.out, "patched, rebuild owed\r\n");

    // The next run works on the source as it stands, and its compiler's end with 0 pays the debt.
    const ConsoleOutcome removed = setup.RunThroughCmd("remove");
    ASSERT_TRUE(removed.ended) << removed.err;
    EXPECT_EQ(removed.exitCode, 0u) << "out:\n" << removed.out << "err:\n" << removed.err;
    EXPECT_EQ(LastLine(removed.out), "changed: patch removed from " + sourcePath);
    EXPECT_EQ(removed.err, "");
    EXPECT_EQ(ReadBytes(sourcePath), Removed());
    EXPECT_EQ(ReadBytes(install.UnitFile()), StandinUnitContent(sourcePath, Removed()));
    EXPECT_EQ(CompilerRuns(install), 2);
    ExpectNothingLeft(setup);
}

} // namespace
