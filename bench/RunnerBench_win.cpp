// RunCaptured of the stand-in compiler against starting the same child directly and waiting for
// it (CreateProcess and WaitForSingleObject) with the runner's own creation flags, handle
// inheritance and window state: once with null standard handles (the runner's start less the
// capture file), once with this program's handles inherited. A third reference is the first
// without creation flags: what a console without a window costs under Wine.
//   runner_bench <runs>

#include "bench/BenchSupport_win.h"
#include "rebuild/RunCaptured.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// How the runner starts its child, as it passed it to CreateProcessA.
struct ChildStart {
    bool seen = false;
    BOOL inheritHandles = FALSE;
    DWORD creationFlags = 0;
    DWORD startupFlags = 0;
    WORD showWindow = SW_SHOWDEFAULT;
};

ChildStart runnersStart;
decltype(&CreateProcessA) systemCreateProcessA = nullptr;

BOOL WINAPI RecordingCreateProcessA(LPCSTR application, LPSTR commandLine,
                                    LPSECURITY_ATTRIBUTES processAttributes,
                                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                    DWORD creationFlags, LPVOID environment,
                                    LPCSTR currentDirectory, LPSTARTUPINFOA startup,
                                    LPPROCESS_INFORMATION process) {
    runnersStart.seen = true;
    runnersStart.inheritHandles = inheritHandles;
    runnersStart.creationFlags = creationFlags;
    runnersStart.startupFlags = startup->dwFlags;
    runnersStart.showWindow = startup->wShowWindow;
    return systemCreateProcessA(application, commandLine, processAttributes, threadAttributes,
                                inheritHandles, creationFlags, environment, currentDirectory,
                                startup, process);
}

// The slot of this program's import table through which every call of the named function goes,
// the runner's (linked into this program) included; null when the program does not import it.
void** ImportSlot(const char* module, const char* function) {
    auto* const base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), module) != 0 ||
            entry->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

void SetSlot(void** slot, void* value) {
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// Runs the runner once and takes how it started its child from its own call, so that the
// references below cannot drift from it: the runner's code is the one place that says it.
bool WatchRunnerStart(const std::function<bool()>& runOnce) {
    void** const slot = ImportSlot("kernel32.dll", "CreateProcessA");
    if (slot == nullptr) {
        std::fprintf(stderr, "no import of CreateProcessA from kernel32.dll in this program\n");
        return false;
    }
    systemCreateProcessA = reinterpret_cast<decltype(&CreateProcessA)>(*slot);
    SetSlot(slot, reinterpret_cast<void*>(&RecordingCreateProcessA));
    const bool ran = runOnce();
    SetSlot(slot, reinterpret_cast<void*>(systemCreateProcessA));
    if (!ran || !runnersStart.seen) {
        std::fprintf(stderr, "the runner's start of its child was not seen\n");
        return false;
    }
    return true;
}

bool RunDirectly(const std::string& folder, const std::string& commandLine, const ChildStart& how,
                 DWORD creationFlags, bool nullHandles) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = how.startupFlags & ~static_cast<DWORD>(STARTF_USESTDHANDLES);
    if (nullHandles)
        startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.wShowWindow = how.showWindow;
    PROCESS_INFORMATION child = {};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, how.inheritHandles, creationFlags,
                        nullptr, folder.c_str(), &startup, &child))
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
    const auto runCaptured = [&](LineList& output) {
        return RunCaptured(folder, install.CompilerFile(), parameters, output, showStartFailure) &&
               !failed && output.LineCount() > 0;
    };
    if (!WatchRunnerStart([&] {
            LineList output;
            return runCaptured(output);
        }))
        return 1;
    const ChildStart how = runnersStart;
    // Whole, for the table to name them; PrintFigure rounds to six digits.
    std::printf("figure runner_creation_flags %lu\n",
                static_cast<unsigned long>(how.creationFlags));

    // 0: ours; with the runner's creation flags 1: null handles, 2: our handles inherited;
    // 3: null handles and no creation flags.
    constexpr int series = 4;
    std::vector<double> times[series];
    int status = 0;
    for (int run = -1; run < runs && status == 0; ++run) {
        for (int turn = 0; turn < series; ++turn) {
            const int which = (run + turn + series) % series;
            const double t0 = NowMs();
            bool ok;
            LineList output;
            if (which == 0)
                ok = runCaptured(output);
            else
                ok = RunDirectly(folder, commandLine, how, which == 3 ? 0 : how.creationFlags,
                                 which != 2);
            const double elapsed = NowMs() - t0;
            if (!ok) {
                std::fprintf(stderr, "%s run failed (%d lines captured)\n",
                             which == 0 ? "captured" : "direct", output.LineCount());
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
        PrintTimes("run_direct_no_flags_ms", times[3]);
    }
    return status;
}
