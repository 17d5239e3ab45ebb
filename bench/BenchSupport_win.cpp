#include "bench/BenchSupport_win.h"

#include <psapi.h>

#include <algorithm>
#include <cstdio>

double NowMs() {
    static const double ticksPerMs = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / ticksPerMs;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ProcessMemory CurrentProcessMemory() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ProcessMemory memory;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        memory.workingSet = counters.WorkingSetSize;
        memory.peakWorkingSet = counters.PeakWorkingSetSize;
        memory.peakPagefile = counters.PeakPagefileUsage;
    }
    return memory;
}

std::string MakeTempFolder(const std::string& tag) {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    for (unsigned n = GetTickCount();; ++n) {
        const std::string folder = std::string(temp) + "qm-bench-" + tag + "-" +
                                   std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n) +
                                   "\\";
        if (CreateDirectoryA(folder.c_str(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return {};
    }
}

void RemoveTree(const std::string& folder) {
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path + "\\");
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return path;
    std::string result = "Z:" + path;
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size))
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD got = 0;
    std::size_t filled = 0;
    while (filled < bytes.size() &&
           ReadFile(file, bytes.data() + filled,
                    static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1 << 24)), &got,
                    nullptr) &&
           got > 0)
        filled += got;
    bytes.resize(filled);
    CloseHandle(file);
    return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, bool flush) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Pieces of 1 MB, as the program's own save writes them.
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(file, bytes.data() + done, piece, &written, nullptr) && written == piece;
        done += written;
    }
    ok = ok && (!flush || FlushFileBuffers(file));
    return CloseHandle(file) && ok;
}

void PrintFigure(const std::string& name, double value) {
    std::printf("figure %s %.6g\n", name.c_str(), value);
    std::fflush(stdout);
}

void PrintTimes(const std::string& name, const std::vector<double>& times) {
    PrintFigure(name + "_median", Median(times));
    if (!times.empty()) {
        PrintFigure(name + "_min", *std::min_element(times.begin(), times.end()));
        PrintFigure(name + "_max", *std::max_element(times.begin(), times.end()));
    }
}

BenchInstallation MakeBenchInstallation(const std::string& sampleUnit) {
    BenchInstallation install;
    install.base = MakeTempFolder("install");
    install.root = install.base + "BDS\\";
    install.work = install.base + "work\\";
    for (const char* folder :
         {"", "source\\", "source\\Win32\\", "source\\Win32\\vcl\\", "lib\\", "bin\\"})
        CreateDirectoryA((install.root + folder).c_str(), nullptr);
    CreateDirectoryA(install.work.c_str(), nullptr);
    const std::string sample = ReadWholeFile(WindowsPath(sampleUnit));
    const bool ok = !sample.empty() && WriteWholeFile(install.SourceFile(), sample) &&
                    WriteWholeFile(install.root + "lib\\WinHelpViewer.dcu", "placeholder\r\n") &&
                    CopyFileA((ProgramFolder() + "standin_dcc32.exe").c_str(),
                              install.CompilerFile().c_str(), FALSE);
    if (!ok) {
        std::fprintf(stderr, "cannot lay out the installation (sample %s, error %lu)\n",
                     sampleUnit.c_str(), GetLastError());
        RemoveTree(install.base);
        install.root.clear();
    }
    return install;
}

bool PointRegistryAt(const std::string& root) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Borland\\BDS\\3.0", 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result =
        RegSetValueExA(key, "RootDir", 0, REG_SZ, reinterpret_cast<const BYTE*>(root.c_str()),
                       static_cast<DWORD>(root.size() + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}
