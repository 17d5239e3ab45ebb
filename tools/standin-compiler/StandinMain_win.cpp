// standin_dcc32: takes the place of the IDE's command-line compiler where no IDE is installed.
// It compiles nothing. It reads the source file it is given, writes a small unit file holding a
// fingerprint of that source into the unit folder, logs the exact command line it received and
// prints a few lines the way a console compiler does. Settings (standin.ini beside the program,
// then the environment variable QUILLMEND_STANDIN) change what it prints and its exit code, can
// make it wait for a test's word in the middle of its run, and can leave a second process holding
// its standard output open after it has ended.

#include "tools/standin-compiler/StandinRules.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes.clear();
    char buffer[65536];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != FALSE) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return ok;
}

bool WriteToFile(const std::string& path, const std::string& bytes, bool append) {
    // Readers are let in: the tests count the runs by reading the log while a run may be
    // appending to it, and a run that refused them lost its entry now and then on a busy machine
    // (the test then waited in vain for that run).
    HANDLE file = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, length);
    return full.substr(0, full.find_last_of('\\') + 1);
}

std::string CurrentFolder() {
    char path[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(MAX_PATH, path);
    return std::string(path, length < MAX_PATH ? length : 0);
}

StandinSettings ReadSettings() {
    StandinSettings settings;
    std::string fileText;
    if (ReadWholeFile(ProgramFolder() + "standin.ini", fileText))
        ApplyStandinSettings(settings, fileText);
    char value[1024];
    DWORD length = GetEnvironmentVariableA("QUILLMEND_STANDIN", value, sizeof value);
    if (length > 0 && length < sizeof value)
        ApplyStandinSettings(settings, std::string(value, length));
    return settings;
}

// Raw bytes, so nothing translates the line breaks or the OEM byte of the first line.
void Emit(DWORD which, const std::string& bytes) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void EmitLines(DWORD which, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    Emit(which, bytes);
}

const std::vector<std::string> BlankLines = {"", "   ", "\t", " \t ", ""};

void EmitBig(int megabytes) {
    const long long total = static_cast<long long>(megabytes) * 1024 * 1024;
    std::string chunk;
    long long sent = 0;
    for (long long number = 1; sent < total; ++number) {
        std::string line = "stand-in output line " + std::to_string(number) +
                           " ..................................................\r\n";
        chunk += line;
        sent += static_cast<long long>(line.size());
        if (chunk.size() >= 65536) {
            Emit(STD_OUTPUT_HANDLE, chunk);
            chunk.clear();
        }
    }
    Emit(STD_OUTPUT_HANDLE, chunk);
}

void Print(const StandinSettings& settings, const std::vector<std::string>& report) {
    switch (settings.mode) {
    case StandinMode::Normal:
        EmitLines(STD_OUTPUT_HANDLE, report);
        break;
    case StandinMode::Silent:
        break;
    case StandinMode::Blank:
        EmitLines(STD_OUTPUT_HANDLE, BlankLines);
        break;
    case StandinMode::LeadingBlank:
        EmitLines(STD_OUTPUT_HANDLE, BlankLines);
        EmitLines(STD_OUTPUT_HANDLE, report);
        break;
    case StandinMode::StandardError:
        EmitLines(STD_ERROR_HANDLE, report);
        break;
    case StandinMode::Big:
        EmitLines(STD_OUTPUT_HANDLE, report);
        EmitBig(settings.bigMegabytes);
        break;
    }
}

const char* const HoldOutputSwitch = "--hold-output";
// Long enough for any test on a loaded machine, short enough that a test that fails before it
// sets the event leaves no process behind for good.
const DWORD HoldCeilingMs = 10 * 60 * 1000;

// Starts a copy of this program that inherits the standard output and keeps it open after this
// one has ended, until the named event is set.
void StartHolder(const std::string& eventName) {
    char self[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = "\"" + std::string(self, length) + "\" " + HoldOutputSwitch + " \"" +
                              eventName + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    PROCESS_INFORMATION holder = {};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &holder)) {
        CloseHandle(holder.hThread);
        CloseHandle(holder.hProcess);
    }
}

int HoldOutput(const std::string& eventName) {
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, eventName.c_str());
    if (release == nullptr)
        return 2;
    WaitForSingleObject(release, HoldCeilingMs);
    CloseHandle(release);
    return 0;
}

// Waits for the test to set the named event. An empty text when released, else why the run cannot
// go on.
std::string WaitForRelease(const std::string& eventName) {
    HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, eventName.c_str());
    if (release == nullptr)
        return "no event " + eventName + " to wait for (error " + std::to_string(GetLastError()) +
               ")";
    const DWORD waited = WaitForSingleObject(release, HoldCeilingMs);
    CloseHandle(release);
    if (waited != WAIT_OBJECT_0)
        return "not released through " + eventName + " within ten minutes";
    return "";
}

int Finish(const StandinSettings& settings, int ownCode) {
    if (!settings.holdOutputUntil.empty())
        StartHolder(settings.holdOutputUntil);
    return settings.exitGiven ? settings.exitCode : ownCode;
}

} // namespace

int main() {
    const std::string commandLine = GetCommandLineA();
    std::vector<std::string> items = SplitCommandLine(commandLine);
    if (items.size() == 3 && items[1] == HoldOutputSwitch)
        return HoldOutput(items[2]);

    StandinSettings settings = ReadSettings();
    if (!items.empty())
        items.erase(items.begin());
    StandinArguments arguments = ParseStandinArguments(items);

    std::vector<std::string> report = {StandinTitle()};
    if (!settings.error.empty())
        report.push_back("Stand-in settings: " + settings.error);

    if (!arguments.error.empty()) {
        report.push_back("Fatal: " + arguments.error);
        Print(settings, report);
        return Finish(settings, 1);
    }

    const std::string unitFolder = WithTrailingBackslash(arguments.unitFolder);
    // Logged before anything can fail, so a test sees the parameters of every run that got this
    // far.
    const std::string logPath = unitFolder + "standin_log.txt";
    if (!WriteToFile(logPath, StandinLogBlock(commandLine, CurrentFolder()), true))
        report.push_back("Stand-in: could not write its log " + logPath);

    // After the log entry, which tells a test that the run has begun, and before the source is
    // read, so that the unit shows the source as it is when the test lets the run go on.
    if (!settings.waitUntil.empty()) {
        const std::string notReleased = WaitForRelease(settings.waitUntil);
        if (!notReleased.empty()) {
            report.push_back("Fatal: " + notReleased);
            Print(settings, report);
            return Finish(settings, 1);
        }
    }

    std::string source;
    if (!ReadWholeFile(arguments.sourcePath, source)) {
        report.push_back("Fatal: could not open source file " + arguments.sourcePath);
        Print(settings, report);
        return Finish(settings, 1);
    }
    const std::string unitPath = unitFolder + BaseNameOf(arguments.sourcePath) + ".dcu";
    if (!WriteToFile(unitPath, StandinUnitContent(arguments.sourcePath, source), false)) {
        report.push_back("Fatal: could not create unit file " + unitPath);
        Print(settings, report);
        return Finish(settings, 1);
    }
    std::vector<std::string> done =
        StandinReport(arguments.sourcePath, CountLines(source), unitPath);
    report.insert(report.end(), done.begin(), done.end());
    Print(settings, report);
    return Finish(settings, 0);
}
