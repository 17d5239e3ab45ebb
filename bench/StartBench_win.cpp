// Start to a visible window, the installation lookup done: quillmend.exe against empty_window.exe,
// which only creates and shows a window. Each start is timed from CreateProcess until a visible
// top-level window of the new process exists; the program is then closed.
//   start_bench <sample unit> <runs>

#include "app/MainWindow_win.h"
#include "bench/BenchSupport_win.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    if (processId == search->processId && IsWindowVisible(hwnd)) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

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
    Search search = {process.dwProcessId, nullptr};
    double elapsed = -1;
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            elapsed = NowMs() - t0;
            break;
        }
        if (NowMs() - t0 > 60000)
            break;
        Sleep(1);
    }
    status.clear();
    if (HWND label = GetDlgItem(search.found, IdLabel1)) {
        char text[256] = {};
        GetWindowTextA(label, text, sizeof text);
        status = text;
    }
    if (search.found)
        PostMessageA(search.found, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return elapsed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: start_bench <sample unit> <runs>\n");
        return 2;
    }
    const int runs = std::atoi(argv[2]);
    const BenchInstallation install = MakeBenchInstallation(argv[1]);
    if (install.root.empty() || !PointRegistryAt(install.root))
        return 1;
    const std::string programs[3] = {ProgramFolder() + "quillmend.exe",
                                     ProgramFolder() + "empty_window.exe",
                                     ProgramFolder() + "empty_window_controls.exe"};
    std::vector<double> times[3];
    int status = 0;
    // One start of each first, untimed: the first start of a program pays for the file cache.
    for (int run = -1; run < runs && status == 0; ++run) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (run + turn + 3) % 3;
            std::string statusLine;
            const double elapsed = TimeStart(programs[which], install.work, statusLine);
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
    RemoveTree(install.base);
    return status;
}
