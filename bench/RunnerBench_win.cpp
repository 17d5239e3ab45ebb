// RunCaptured of the stand-in compiler against starting the same child directly and waiting for
// it (CreateProcess and WaitForSingleObject, hidden): once with null standard handles, as the
// runner starts it less the capture file, and once with this program's own handles inherited.
//   runner_bench <runs>

#include "bench/BenchSupport_win.h"
#include "rebuild/RunCaptured.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool RunDirectly(const std::string& folder, const std::string& commandLine, bool nullHandles) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW | (nullHandles ? STARTF_USESTDHANDLES : 0);
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION child = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &child))
        return false;
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return exitCode == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: runner_bench <runs>\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const SampleInstallation install;
    if (!install.Ok())
        return 1;
    // The capture file lies in the current folder, as in the program.
    const CurrentFolderGuard back;
    SetCurrentDirectoryA(install.WorkFolder().c_str());
    const std::string folder = install.Root() + "source\\Win32\\vcl\\";
    const std::string parameters =
        "\"" + install.SourceFile() + "\" -Q -H -n" + install.UnitFolder();
    const std::string commandLine = "\"" + install.CompilerFile() + "\" " + parameters;
    bool failed = false;
    const StartFailureDisplay showStartFailure = [&](const std::string& text,
                                                     const std::string& caption) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        failed = true;
    };
    std::vector<double> times[3];
    int status = 0;
    for (int run = -1; run < runs && status == 0; ++run) {
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (run + turn + 3) % 3;
            const bool ours = which == 0;
            const double t0 = NowMs();
            bool ok;
            LineList output;
            if (ours)
                ok = RunCaptured(folder, install.CompilerFile(), parameters, output,
                                 showStartFailure) &&
                     output.LineCount() > 0;
            else
                ok = RunDirectly(folder, commandLine, which == 1);
            const double elapsed = NowMs() - t0;
            if (!ok || failed) {
                std::fprintf(stderr, "%s run failed (%d lines captured)\n",
                             ours ? "captured" : "direct", output.LineCount());
                status = 1;
                break;
            }
            if (run >= 0)
                times[which].push_back(elapsed);
        }
    }
    if (status == 0) {
        PrintTimes("run_captured_ms", times[0]);
        PrintTimes("run_direct_ms", times[1]);
        PrintTimes("run_direct_inherited_ms", times[2]);
    }
    return status;
}
