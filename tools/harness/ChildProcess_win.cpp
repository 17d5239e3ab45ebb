#include "tools/harness/ChildProcess_win.h"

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
    const bool redirected = !start.outPath.empty() || !start.errPath.empty();
    HANDLE out = redirected ? StreamFile(start.outPath) : INVALID_HANDLE_VALUE;
    HANDLE err = redirected ? StreamFile(start.errPath) : INVALID_HANDLE_VALUE;
    if (redirected && (out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)) {
        failure_ = Failed("cannot make " + start.outPath + " or " + start.errPath);
    } else {
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (redirected) {
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = nullptr;
            startup.hStdOutput = out;
            startup.hStdError = err;
        }
        std::string commandLine = start.commandLine;
        PROCESS_INFORMATION started = {};
        // With its streams taken, without a console: a startup script, a deployment agent or a
        // remote session has none. Else on the test's console, as from a command prompt. A window
        // program gets no console either way (CREATE_NO_WINDOW does nothing to it).
        const DWORD flags = CREATE_SUSPENDED | (redirected ? CREATE_NO_WINDOW : 0);
        const auto create = [&] {
            return CreateProcessA(
                nullptr, commandLine.data(), nullptr, nullptr, redirected, flags,
                start.environment.empty() ? nullptr : const_cast<char*>(start.environment.c_str()),
                start.currentFolder.empty() ? nullptr : start.currentFolder.c_str(), &startup,
                &started);
        };
        // Under Wine a new process can die in its loader, before any of its own code runs, and the
        // start then answers ERROR_INTERNAL_ERROR (seen once in a whole test run, on a first start
        // of quillmend-cli; scripts/wine-env now runs Wine without the address randomisation that
        // made it happen). Nothing of the program ran, so starting it again is the same start; any
        // other failure, or a third one, fails the case.
        bool created = create();
        for (int again = 0; !created && GetLastError() == ERROR_INTERNAL_ERROR && again < 2;
             ++again)
            created = create();
        if (!created) {
            failure_ = Failed("cannot start " + commandLine);
        } else {
            process_ = started.hProcess;
            thread_ = started.hThread;
            id_ = started.dwProcessId;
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
    // the test and the files it works on.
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

bool ChildProcess::WaitForEnd(DWORD ceilingMs) const {
    return process_ && WaitForSingleObject(process_, ceilingMs) == WAIT_OBJECT_0;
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
        WaitForSingleObject(process_, GenerousWaitMs);
    }
}

bool ChildProcess::Pause() const {
    return thread_ && SuspendThread(thread_) != static_cast<DWORD>(-1);
}

void ChildProcess::Resume() const {
    if (thread_)
        ResumeThread(thread_);
}
