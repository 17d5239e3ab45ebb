// The file work of one click on Patch (load, locate, apply, save) timed inside this process, and,
// for comparison under the same Wine file layer, reading and writing the same bytes once.
//   cycle_bench cycle <file> <runs>   the click's file work on a fresh copy of <file> each run
//   cycle_bench copy <file> <runs>    the bytes read once and written once to a new file, plain
//                                     and with the save's flush and move over the target

#include "bench/BenchSupport_win.h"
#include "patch/PatchSite.h"
#include "text/LineFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Gives 0 when the file's attributes cannot be read.
double FileMegabytes(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The size comes as two 32-bit halves, the high one counting units of 2^32 bytes. High 0 and
    // low 3145728 give 3.
    return (static_cast<double>(data.nFileSizeHigh) * 4294967296.0 + data.nFileSizeLow) / 1048576.0;
}

// Each run saves the patched text into the work file, so the next one starts from a new copy of
// the source. The copy is made before t0 and stays out of the times.
int RunCycle(const std::string& source, const std::string& folder, int runs) {
    const std::string work = folder + "WinHelpViewer.pas";
    // Taken before any file is loaded, so the baseline figures hold the process without the lines.
    const ProcessMemory before = CurrentProcessMemory();
    std::vector<double> total, load, locate, save;
    for (int run = 0; run < runs; ++run) {
        if (!CopyFileA(source.c_str(), work.c_str(), FALSE)) {
            std::fprintf(stderr, "cannot copy %s: error %lu\n", source.c_str(), GetLastError());
            return 1;
        }
        const double t0 = NowMs();
        LineList lines;
        LoadLines(lines, work);
        const double t1 = NowMs();
        const PatchSite site = LocatePatchSite(lines);
        // Only an unpatched file gives the full work of a click, so any other state ends the
        // benchmark with 1 before a figure is printed.
        if (site.State != PatchState::NotPatched) {
            std::fprintf(stderr, "the file is not in its unpatched form\n");
            return 1;
        }
        ApplyPatch(lines, site);
        const double t2 = NowMs();
        SaveLines(lines, work);
        const double t3 = NowMs();
        total.push_back(t3 - t0);
        load.push_back(t1 - t0);
        locate.push_back(t2 - t1);
        save.push_back(t3 - t2);
        // The input is the same in each run, so these two figures are printed once, from the
        // first. The site was located before ApplyPatch changed the list, while the line count is
        // the one after it.
        if (run == 0) {
            PrintFigure("lines", lines.LineCount());
            PrintFigure("result_line", site.EndLine - 1);
        }
    }
    // The peak fields cover the life of the process up to here, so one reading after the loop
    // takes in the largest run.
    const ProcessMemory after = CurrentProcessMemory();
    const double fileMb = FileMegabytes(source);
    PrintFigure("file_mb", fileMb);
    PrintFigure("saved_mb", FileMegabytes(work));
    PrintTimes("cycle_ms", total);
    PrintTimes("load_ms", load);
    PrintTimes("locate_apply_ms", locate);
    PrintTimes("save_ms", save);
    PrintFigure("baseline_working_set_mb", before.workingSet / 1048576.0);
    PrintFigure("peak_working_set_mb", after.peakWorkingSet / 1048576.0);
    PrintFigure("peak_pagefile_mb", after.peakPagefile / 1048576.0);
    PrintFigure("baseline_pagefile_mb", before.peakPagefile / 1048576.0);
    return 0;
}

// Times two ways of writing the same bytes: straight into the target, and into a temporary file
// that is then moved over the target.
int RunCopy(const std::string& source, const std::string& folder, int runs) {
    const std::string target = folder + "copy.pas";
    const std::string temporary = folder + "copy.pas.tmp";
    std::vector<double> plain, durable;
    for (int run = 0; run < runs; ++run) {
        CopyFileA(source.c_str(), target.c_str(), FALSE);
        double t0 = NowMs();
        {
            const std::string bytes = ReadBytes(source);
            if (!WriteBytes(target, bytes))
                return 1;
        }
        plain.push_back(NowMs() - t0);

        t0 = NowMs();
        {
            const std::string bytes = ReadBytes(source);
            // The move replaces the existing target, and MOVEFILE_WRITE_THROUGH keeps the call
            // from returning before the move has reached the disk, so that wait is part of the
            // figure.
            if (!WriteBytes(temporary, bytes, true) ||
                !MoveFileExA(temporary.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return 1;
        }
        durable.push_back(NowMs() - t0);
    }
    PrintTimes("copy_ms", plain);
    PrintTimes("copy_flush_move_ms", durable);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cycle_bench cycle|copy <file> <runs>\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::string source = WindowsPath(argv[2]);
    const int runs = std::atoi(argv[3]);
    const TempFolder temp("cycle");
    const std::string& folder = temp.Path();
    // An unknown mode leaves 2 in place, the same exit code as a wrong number of arguments; a run
    // that fails gives 1.
    int status = 2;
    try {
        if (mode == "cycle")
            status = RunCycle(source, folder, runs);
        else if (mode == "copy")
            status = RunCopy(source, folder, runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        status = 1;
    }
    return status;
}
