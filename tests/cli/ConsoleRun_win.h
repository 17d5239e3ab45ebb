#pragma once
// quillmend-cli.exe started as a deployment tool starts it: a child process of its own, its
// standard output and error going into files of the test, in a current folder and with a
// temporary folder that the test gives it and reads back afterwards. Everything the child starts
// in turn (cmd's child, the compiler) runs in one job, so that the test can wait for all of it.

#include "tools/harness/SampleInstallation_win.h"

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// How long any wait may take on a loaded machine before the test gives up on it; no measure.
inline constexpr DWORD WaitCeilingMs = 5 * 60 * 1000;

// Variables to set (or, without a value, to take away) in a child's environment.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
// The test's own environment with the changes made, as a block for CreateProcess.
std::string EnvironmentWith(const EnvironmentChanges& changes);

// A program started suspended in a job of its own, then let run.
class ChildProcess {
  public:
    struct Start {
        std::string commandLine;
        std::string currentFolder;
        std::string environment; // a block from EnvironmentWith
        std::string outPath;     // standard output goes into this file
        std::string errPath;     // standard error goes into this file
    };
    explicit ChildProcess(const Start& start);
    // Whatever of the job still runs is ended.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // "" when it runs (or ran), else why it could not be started.
    const std::string& Failure() const { return failure_; }
    HANDLE Process() const { return process_; }
    bool HasEnded() const;
    // Waits for the program itself to end, up to the ceiling; false when it did not.
    bool WaitForEnd() const;
    // Waits until no process of its job runs any more (the program and all it started).
    bool WaitForJobEmpty(DWORD ceilingMs = WaitCeilingMs) const;
    // Ends every process of the job at once.
    void EndJob() const;
    // What the job holds, to say why it did not empty.
    std::string JobMembersText() const;
    // The program files of the job's processes that still run; nullopt when the job's list cannot
    // be read whole.
    std::optional<std::vector<std::string>> RunningImages() const;
    DWORD ExitCode() const;
    // Ends the program at once, as a deployment agent's time-out or a power cut would; what it
    // started runs on.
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
    std::string failure_;
};

// Polls until the condition holds or the program has ended (then false), up to the ceiling.
template <class Condition> bool WaitWhileRunning(const ChildProcess& child, Condition condition) {
    const ULONGLONG deadline = GetTickCount64() + WaitCeilingMs;
    while (GetTickCount64() < deadline) {
        if (condition())
            return true;
        if (child.HasEnded())
            return condition();
        Sleep(1);
    }
    return false;
}

// What one run left: the exit code as its starter saw it and the bytes of its two streams.
struct ConsoleOutcome {
    bool ended = false;
    DWORD exitCode = 0xFFFFFFFF;
    std::string out, err;
};

// The last line of a text whose lines end in CR LF, without its break.
std::string LastLine(const std::string& text);

// Starts the program, waits for it and for all it started, and reads its streams back.
ConsoleOutcome RunToEnd(const ChildProcess::Start& start);

// What the registry says of a case's installation.
enum class Key {
    Here,           // RootDir names the installation
    Absent,         // no Delphi 2005 on the machine
    WithoutRootDir, // the key is there and holds no RootDir
    Nowhere,        // RootDir names a folder that is not there: the root's "elsewhere\"
};

// Puts the registry into that state for the installation; "" when it did, else why not.
std::string PutKey(Key key, const SampleInstallation& install);

// cmd.exe of the system, running a script with arguments as "cmd /c" does for a deployment
// tool: /s takes the outer quotes away, so quoted paths inside stay as written.
std::string CmdCommandLine(const std::string& script, const std::string& arguments);

// A sample installation with the folders of one run beside it: the current folder and the
// temporary folder that the program is given (both empty before the run) and the script that a
// deployment tool would start it through.
class ConsoleSetup {
  public:
    // The installation and the current folder lie under installParent when one is given.
    explicit ConsoleSetup(const std::string& rootName = "BDS",
                          const std::string& installParent = "");

    SampleInstallation install;

    // The program's current folder: empty, and to be left so.
    const std::string& CurrentFolder() const { return install.WorkFolder(); }
    // TEMP and TMP of the program: empty, and to be left so.
    std::string TempFolderOfRun() const { return side_ / "temp\\"; }
    std::string Cli() const { return ProgramBeside("quillmend-cli.exe"); }
    // The program's start in its current folder, with TEMP and TMP set to tempFolder (the
    // temporary folder of the run when empty) and QUILLMEND_CLI naming quillmend-cli.exe, other
    // changes on top. Its streams go into files of the test, not into the program's folders.
    ChildProcess::Start StartOf(const std::string& commandLine, const std::string& tempFolder = "",
                                const EnvironmentChanges& changes = {}) const;
    // A folder of the test's own, beside the installation.
    std::string SideFolder() const { return side_.Path(); }

    // "cmd /c run.cmd <arguments>", the script starting the program and handing on its exit code
    // with "exit /b %ERRORLEVEL%", as a startup script does; the outcome is cmd's.
    ConsoleOutcome RunThroughCmd(const std::string& arguments,
                                 const std::string& tempFolder = "") const;

  private:
    TempFolder side_{"cli"};
};
