// A console program for the runner's tests, driven by its arguments, which it handles in order:
//   --line <text>     writes the text and CR LF to standard output
//   --raw <file>      copies the file's bytes unchanged to standard output
//   --stderr <text>   writes the text and CR LF to standard error
//   --whoami          writes "program=<its own path>"
//   --cwd             writes "cwd=<its current folder>"
//   --priority        writes "priority=<class in hex>" once its class has become idle, or once the
//                     ceiling of the tests' waits has passed
//   --startup         writes what it was started with: "show=<wShowWindow> flags=<dwFlags in hex>",
//                     then "stdin=" and "stderr=" each followed by "null" or "type<GetFileType>"
//   --console         writes "console=none" when it has no console, "console=<n>" (the count of
//                     processes attached) when it has one, then "window=yes" or "window=no" for
//                     the console's window
//   --exists <path>   writes "exists=yes" or "exists=no"
//   --touch <path>    creates an empty file there (proof that it ran)
//   --linger <path>   starts a copy of itself that inherits its handles and holds them until a file
//                     exists at that path (or the ceiling has passed)
//   --linger-stdout <path>, --linger-stderr <path>
//                     the same, but the copy holds only the standard output, or only the standard
//                     error
//   --wait-for <path> waits until a file exists at that path (or the ceiling has passed)
//   --exit <code>     the exit code (0 when not given)
// An unknown argument is reported on standard output and ends it with exit code 99.

#include "tools/harness/WaitCeiling_win.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void Emit(DWORD which, const std::string& bytes) {
    HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(stream, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void EmitLine(const std::string& text) {
    Emit(STD_OUTPUT_HANDLE, text + "\r\n");
}

std::string ReadWholeFile(const char* path) {
    std::string bytes;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

std::string OwnPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}

DWORD AwaitIdlePriority() {
    DWORD priority = 0;
    // The runner lowers the class just after the start, so it may not have happened yet.
    WaitFor([&] {
        priority = GetPriorityClass(GetCurrentProcess());
        return priority == IDLE_PRIORITY_CLASS;
    });
    return priority;
}

void WaitForFile(const char* path) {
    WaitFor([&] { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; });
}

std::string HandleState(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return "null";
    return "type" + std::to_string(GetFileType(handle));
}

enum class Held { Both, OutputOnly, ErrorOnly };

// Holding one of the two, the copy inherits no handle to the other, and it keeps out of the
// console: under Wine, while any process is attached to the child's console, the runner's capture
// files stay held as well.
void StartLingeringCopy(const std::string& releaseMark, Held held) {
    std::string commandLine = "\"" + OwnPath() + "\" --wait-for \"" + releaseMark + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    DWORD flags = 0;
    if (held != Held::Both) {
        flags = DETACHED_PROCESS;
        const DWORD kept = held == Held::OutputOnly ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
        const DWORD dropped = held == Held::OutputOnly ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
        HANDLE other = GetStdHandle(dropped);
        if (other != nullptr && other != INVALID_HANDLE_VALUE &&
            !SetHandleInformation(other, HANDLE_FLAG_INHERIT, 0))
            EmitLine("capture_child: could not keep a handle from the copy");
        startup.dwFlags = STARTF_USESTDHANDLES;
        if (held == Held::OutputOnly)
            startup.hStdOutput = GetStdHandle(kept);
        else
            startup.hStdError = GetStdHandle(kept);
    }
    PROCESS_INFORMATION child = {};
    if (CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                       &startup, &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    } else {
        EmitLine("capture_child: could not start a lingering copy");
    }
}

} // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--whoami") {
            EmitLine("program=" + OwnPath());
        } else if (option == "--cwd") {
            char folder[MAX_PATH];
            DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
            EmitLine("cwd=" + std::string(folder, length));
        } else if (option == "--priority") {
            char hex[16];
            wsprintfA(hex, "%lx", AwaitIdlePriority());
            EmitLine(std::string("priority=") + hex);
        } else if (hasValue && option == "--line") {
            EmitLine(argv[++i]);
        } else if (hasValue && option == "--raw") {
            Emit(STD_OUTPUT_HANDLE, ReadWholeFile(argv[++i]));
        } else if (hasValue && option == "--stderr") {
            Emit(STD_ERROR_HANDLE, std::string(argv[++i]) + "\r\n");
        } else if (hasValue && option == "--exists") {
            DWORD attributes = GetFileAttributesA(argv[++i]);
            EmitLine(attributes == INVALID_FILE_ATTRIBUTES ? "exists=no" : "exists=yes");
        } else if (hasValue && option == "--touch") {
            HANDLE file = CreateFileA(argv[++i], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
        } else if (hasValue && option == "--linger") {
            StartLingeringCopy(argv[++i], Held::Both);
        } else if (hasValue && option == "--linger-stdout") {
            StartLingeringCopy(argv[++i], Held::OutputOnly);
        } else if (hasValue && option == "--linger-stderr") {
            StartLingeringCopy(argv[++i], Held::ErrorOnly);
        } else if (hasValue && option == "--wait-for") {
            WaitForFile(argv[++i]);
        } else if (option == "--console") {
            DWORD attached[8];
            const DWORD count = GetConsoleProcessList(attached, 8);
            EmitLine(count == 0 ? std::string("console=none") : "console=" + std::to_string(count));
            EmitLine(GetConsoleWindow() ? "window=yes" : "window=no");
        } else if (option == "--startup") {
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            GetStartupInfoA(&startup);
            char line[64];
            wsprintfA(line, "show=%u flags=%lx", startup.wShowWindow, startup.dwFlags);
            EmitLine(line);
            EmitLine("stdin=" + HandleState(STD_INPUT_HANDLE));
            EmitLine("stderr=" + HandleState(STD_ERROR_HANDLE));
        } else if (hasValue && option == "--exit") {
            exitCode = std::atoi(argv[++i]);
        } else {
            EmitLine("capture_child: unknown argument " + option);
            return 99;
        }
    }
    return exitCode;
}
