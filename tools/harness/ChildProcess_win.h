#pragma once
// A program that a test starts and waits for. It runs in a job of its own, so that everything it
// starts in turn (cmd's child, the compiler) can be waited for or ended with it, and nothing of a
// test that stopped early outlives that test.

#include "tools/harness/WaitCeiling_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables to set (or, without a value, to take away) in a child's environment.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
// The test's own environment with the changes made, as a block for CreateProcess.
std::string EnvironmentWith(const EnvironmentChanges& changes);

// A program started suspended in a job of its own, then let run.
class ChildProcess {
  public:
    // What is left empty is the test's own: its current folder, its environment.
    struct Start {
        std::string commandLine;
        std::string currentFolder{};
        std::string environment{}; // a block from EnvironmentWith
        // Both given: standard output and standard error go into these files, and the program
        // runs without a console, as a deployment tool, a startup script or a remote session
        // starts it. Both empty: the program is started as from the test's console, which a
        // console program shares, and inherits no handle of the test.
        std::string outPath{};
        std::string errPath{};
    };
    explicit ChildProcess(const Start& start);
    // Whatever of the job still runs is ended.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // "" when it runs (or ran), else why it could not be started.
    const std::string& Failure() const { return failure_; }
    HANDLE Process() const { return process_; }
    // The program's process id, to find its windows by; 0 when it could not be started.
    DWORD Id() const { return id_; }
    bool HasEnded() const;
    // Waits for the program itself to end, up to the ceiling; false when it did not.
    bool WaitForEnd(DWORD ceilingMs = GenerousWaitMs) const;
    // Waits until no process of its job runs any more (the program and all it started).
    bool WaitForJobEmpty(DWORD ceilingMs = GenerousWaitMs) const;
    // Ends every process of the job at once.
    void EndJob() const;
    // What the job holds, to say why it did not empty.
    std::string JobMembersText() const;
    // The program files of the job's processes that still run; nullopt when the job's list cannot
    // be read whole.
    std::optional<std::vector<std::string>> RunningImages() const;
    DWORD ExitCode() const;
    // Ends the program at once, as a deployment agent's time-out or a power cut would, and waits
    // for it to be gone; what it started runs on.
    void Kill() const;
    // Holds the program's first thread where it is, and lets it go on; for a program that does
    // its work on that one thread, the test can then change the machine at a moment of its choice.
    bool Pause() const;
    void Resume() const;

  private:
    struct JobMember {
        DWORD id;
        std::string image;
        bool running;
    };
    std::vector<JobMember> Members() const;
    bool NoProcessOfTheJobRuns() const;

    HANDLE job_ = nullptr;
    HANDLE process_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD id_ = 0;
    std::string failure_;
};

// Polls until the condition holds or the program has ended (then false), up to the ceiling.
template <class Condition> bool WaitWhileRunning(const ChildProcess& child, Condition condition) {
    const ULONGLONG deadline = GetTickCount64() + GenerousWaitMs;
    while (GetTickCount64() < deadline) {
        if (condition())
            return true;
        if (child.HasEnded())
            return condition();
        Sleep(1);
    }
    return false;
}
