// Start to a visible window, the installation lookup done: quillmend.exe against empty_window.exe,
// which only creates and shows a window. Each start is timed from CreateProcess until a visible
// top-level window of the new process exists; the program is then closed.
//   start_bench <runs>

#include "app/MainWindow_win.h"
#include "bench/BenchSupport_win.h"
#include "tools/harness/WindowSearch_win.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Milliseconds to the visible window, or a negative value on failure. status receives the text
// of the program's status line, when it has one.
double TimeStart(const std::string& program, const std::string& folder, std::string& status) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + program + "\"";
    const double t0 = NowMs();
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        std::fprintf(stderr, "cannot start %s: error %lu\n", program.c_str(), GetLastError());
        return -1;
    }
    const WindowQuery anyWindow{process.dwProcessId, std::nullopt, std::nullopt};
    HWND found = nullptr;
    double elapsed = -1;
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        if ((found = FindTopWindow(anyWindow))) {
            elapsed = NowMs() - t0;
            break;
        }
        if (NowMs() - t0 > 60000)
            break;
        Sleep(1);
    }
    status.clear();
    if (HWND label = GetDlgItem(found, IdLabel1)) {
        char text[256] = {};
        GetWindowTextA(label, text, sizeof text);
        status = text;
    }
    if (found)
        PostMessageA(found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: start_bench <runs>\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const SampleInstallation install;
    if (!install.Ok())
        return 1;
    install.PointRegistryHere();
    const std::string programs[3] = {ProgramBeside("quillmend.exe"),
                                     ProgramBeside("empty_window.exe"),
                                     ProgramBeside("empty_window_controls.exe")};
    std::vector<double> times[3];
    int status = 0;
    // One start of each first, untimed: the first start of a program pays for the file cache.
    for (int run = -1; run < runs && status == 0; ++run) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (run + turn + 3) % 3;
            std::string statusLine;
            const double elapsed = TimeStart(programs[which], install.WorkFolder(), statusLine);
            if (elapsed < 0) {
                status = 1;
                break;
            }
            if (which == 0 && statusLine != "Ready (all files found)") {
                std::fprintf(stderr, "the lookup did not find the installation: status \"%s\"\n",
                             statusLine.c_str());
                status = 1;
                break;
            }
            if (run >= 0)
                times[which].push_back(elapsed);
        }
    }
    if (status == 0) {
        PrintTimes("start_program_ms", times[0]);
        PrintTimes("start_empty_window_ms", times[1]);
        PrintTimes("start_empty_window_controls_ms", times[2]);
    }
    return status;
}
