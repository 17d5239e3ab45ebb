#include "cli/ConsoleRun_win.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

// A file that the child writes one of its streams into; inheritable, and shared so that the test
// can read it while the child still runs.
HANDLE StreamFile(const std::string& path) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    return CreateFileA(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string Failed(const std::string& what) {
    return what + ": error " + std::to_string(GetLastError());
}

} // namespace

std::string EnvironmentWith(const EnvironmentChanges& changes) {
    std::string block;
    char* strings = GetEnvironmentStringsA();
    for (const char* entry = strings; entry && *entry; entry += std::strlen(entry) + 1) {
        const std::string text = entry;
        // Names start after the first byte, so the drive entries ("=C:=C:\...") stay whole.
        const std::string name = Upper(text.substr(0, text.find('=', 1)));
        const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            return Upper(change.first) == name;
        });
        if (!changed)
            block += text + '\0';
    }
    FreeEnvironmentStringsA(strings);
    // Of two changes to one variable, the later counts.
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const bool overridden = std::any_of(change + 1, changes.end(), [&](const auto& later) {
            return Upper(later.first) == Upper(change->first);
        });
        if (change->second && !overridden)
            block += change->first + "=" + *change->second + '\0';
    }
    block += '\0';
    return block;
}

ChildProcess::ChildProcess(const Start& start) {
    job_ = CreateJobObjectA(nullptr, nullptr);
    if (!job_) {
        failure_ = Failed("cannot make a job");
        return;
    }
    HANDLE out = StreamFile(start.outPath);
    HANDLE err = StreamFile(start.errPath);
    if (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
        failure_ = Failed("cannot make " + start.outPath + " or " + start.errPath);
    } else {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::string commandLine = start.commandLine;
        PROCESS_INFORMATION started = {};
        // Without a console: a startup script, a deployment agent or a remote session has none.
        if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW,
                            const_cast<char*>(start.environment.c_str()),
                            start.currentFolder.c_str(), &startup, &started)) {
            failure_ = Failed("cannot start " + commandLine);
        } else {
            process_ = started.hProcess;
            thread_ = started.hThread;
            // Outside the job, what it starts could not be waited for: it never runs.
            if (!AssignProcessToJobObject(job_, process_)) {
                failure_ = Failed("cannot put " + commandLine + " into a job");
                TerminateProcess(process_, 99);
            } else {
                ResumeThread(thread_);
            }
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
}

ChildProcess::~ChildProcess() {
    // Only a test that stopped early leaves something running here; nothing of it may outlive
    // the installation it works on.
    if (job_) {
        TerminateJobObject(job_, 99);
        WaitForJobEmpty();
    }
    if (thread_)
        CloseHandle(thread_);
    if (process_)
        CloseHandle(process_);
    if (job_)
        CloseHandle(job_);
}

bool ChildProcess::HasEnded() const {
    return !process_ || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
}

bool ChildProcess::WaitForEnd() const {
    return process_ && WaitForSingleObject(process_, WaitCeilingMs) == WAIT_OBJECT_0;
}

bool ChildProcess::WaitForJobEmpty(DWORD ceilingMs) const {
    const ULONGLONG deadline = GetTickCount64() + ceilingMs;
    for (;;) {
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
        if (!QueryInformationJobObject(job_, JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr))
            return false;
        if (accounting.ActiveProcesses == 0 || NoProcessOfTheJobRuns())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(10);
    }
}

void ChildProcess::EndJob() const {
    if (job_)
        TerminateJobObject(job_, 99);
}

// Wine can go on counting a process of the job that was killed while it was still starting (seen
// under load, and often under emulation), so the job's count alone may never reach zero. The job's
// own list of processes says the same as the count on Windows, and can be checked one by one.
bool ChildProcess::NoProcessOfTheJobRuns() const {
    const std::vector<JobMember> members = Members();
    return !members.empty() && std::none_of(members.begin(), members.end(),
                                            [](const JobMember& m) { return m.running; });
}

// Empty when the job's list cannot be read whole.
std::vector<ChildProcess::JobMember> ChildProcess::Members() const {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids = {};
    ids.list.NumberOfAssignedProcesses = 64;
    std::vector<JobMember> members;
    if (!QueryInformationJobObject(job_, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr) ||
        ids.list.NumberOfProcessIdsInList < ids.list.NumberOfAssignedProcesses)
        return members;
    for (ULONG i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
        JobMember member{static_cast<DWORD>(ids.list.ProcessIdList[i]), "(gone)", false};
        HANDLE process =
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, member.id);
        if (process) {
            char image[MAX_PATH] = {};
            DWORD size = MAX_PATH;
            member.image =
                QueryFullProcessImageNameA(process, 0, image, &size) ? image : "(no name)";
            member.running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
            CloseHandle(process);
        }
        members.push_back(member);
    }
    return members;
}

std::string ChildProcess::JobMembersText() const {
    std::string text = "processes of the job:";
    for (const JobMember& m : Members())
        text +=
            " " + std::to_string(m.id) + " " + m.image + (m.running ? " (running)" : " (ended)");
    return text;
}

std::optional<std::vector<std::string>> ChildProcess::RunningImages() const {
    const std::vector<JobMember> members = Members();
    if (members.empty())
        return std::nullopt;
    std::vector<std::string> images;
    for (const JobMember& m : members)
        if (m.running)
            images.push_back(m.image);
    return images;
}

DWORD ChildProcess::ExitCode() const {
    DWORD code = 0xFFFFFFFF;
    if (process_)
        GetExitCodeProcess(process_, &code);
    return code;
}

void ChildProcess::Kill() const {
    if (process_) {
        TerminateProcess(process_, 99);
        WaitForSingleObject(process_, WaitCeilingMs);
    }
}

bool ChildProcess::Pause() const {
    return thread_ && SuspendThread(thread_) != static_cast<DWORD>(-1);
}

void ChildProcess::Resume() const {
    if (thread_)
        ResumeThread(thread_);
}

std::string LastLine(const std::string& text) {
    std::string body = text;
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0)
        body.resize(body.size() - 2);
    const std::size_t cut = body.rfind("\r\n");
    return cut == std::string::npos ? body : body.substr(cut + 2);
}

ConsoleOutcome RunToEnd(const ChildProcess::Start& start) {
    ConsoleOutcome outcome;
    {
        ChildProcess child(start);
        if (!child.Failure().empty()) {
            outcome.err = child.Failure();
            return outcome;
        }
        outcome.ended = child.WaitForEnd() && child.WaitForJobEmpty();
        outcome.exitCode = child.ExitCode();
    }
    outcome.out = ReadBytes(start.outPath);
    outcome.err = ReadBytes(start.errPath);
    return outcome;
}

std::string PutKey(Key key, const SampleInstallation& install) {
    switch (key) {
    case Key::Here:
        install.PointRegistryHere();
        return "";
    case Key::Absent:
        RemoveInstallKey();
        return "";
    case Key::WithoutRootDir: {
        RemoveInstallKey();
        HKEY handle = nullptr;
        const LONG created =
            RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Borland\\BDS\\3.0", 0, nullptr, 0,
                            KEY_READ | KEY_WOW64_32KEY, nullptr, &handle, nullptr);
        if (created != ERROR_SUCCESS)
            return "cannot make the key without RootDir: error " + std::to_string(created);
        RegCloseKey(handle);
        return "";
    }
    case Key::Nowhere:
        return PointRootDirAt(install.Root() + "elsewhere\\");
    }
    return "no such key state";
}

std::string CmdCommandLine(const std::string& script, const std::string& arguments) {
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    return "\"" + std::string(system, length) + "\\cmd.exe\" /s /c \"\"" + script + "\" " +
           arguments + "\"";
}

ConsoleSetup::ConsoleSetup(const std::string& rootName, const std::string& installParent)
    : install(rootName, installParent) {
    if (!MakeFolders(TempFolderOfRun()))
        ReportFailure(Failed("cannot make " + TempFolderOfRun()));
    const std::string script = "@echo off\r\n"
                               "\"%QUILLMEND_CLI%\" %*\r\n"
                               "exit /b %ERRORLEVEL%\r\n";
    if (!WriteBytes(side_ / "run.cmd", script))
        ReportFailure(Failed("cannot write " + side_ / "run.cmd"));
}

ChildProcess::Start ConsoleSetup::StartOf(const std::string& commandLine,
                                          const std::string& tempFolder,
                                          const EnvironmentChanges& changes) const {
    const std::string temp = tempFolder.empty() ? TempFolderOfRun() : tempFolder;
    EnvironmentChanges all = {{"TEMP", temp}, {"TMP", temp}, {"QUILLMEND_CLI", Cli()}};
    all.insert(all.end(), changes.begin(), changes.end());
    return {commandLine, CurrentFolder(), EnvironmentWith(all), side_ / "out.txt",
            side_ / "err.txt"};
}

ConsoleOutcome ConsoleSetup::RunThroughCmd(const std::string& arguments,
                                           const std::string& tempFolder) const {
    return RunToEnd(StartOf(CmdCommandLine(side_ / "run.cmd", arguments), tempFolder));
}
