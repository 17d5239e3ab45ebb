// The portable part of the click's file work, in memory: splitting the bytes into lines, locating
// the patch site and forming the saved content, beside copying the same bytes once (the floor)
// and splitting them into one string per line (the form the list no longer keeps).
// The files are named by QUILLMEND_BENCH_SAMPLE and QUILLMEND_BENCH_BIG.

#include "patch/PatchSite.h"
#include "text/LineFormat.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads each file on its first use and keeps it for the rest of the process, so the benchmarks
// share one copy and no timed loop touches the disk. An empty string doubles as the mark for not
// yet read: with the variable unset or the file unreadable, the result stays empty and Ready
// reports it.
const std::string& Input(int which) {
    static std::string files[2];
    std::string& bytes = files[which];
    if (bytes.empty()) {
        const char* path =
            std::getenv(which == 0 ? "QUILLMEND_BENCH_SAMPLE" : "QUILLMEND_BENCH_BIG");
        if (path) {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
    }
    return bytes;
}

// Must run before the timed loop. On false the benchmark has been marked as failed, and the caller
// has to return without measuring.
bool Ready(benchmark::State& state, const std::string& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("input file not given or empty");
        return false;
    }
    state.SetLabel(state.range(0) == 0 ? "sample" : "big");
    return true;
}

void Copy(benchmark::State& state) {
    const std::string& bytes = Input(static_cast<int>(state.range(0)));
    if (!Ready(state, bytes))
        return;
    // Allocated ahead of the loop, so the floor is the bare memcpy without the cost of getting
    // memory.
    std::string target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        // Together with DoNotOptimize this makes the compiler take the copied bytes as read;
        // otherwise it could drop copies whose result nobody uses.
        benchmark::ClobberMemory();
    }
    // The size of the input is the measure in all five benchmarks, even where the output differs
    // from it, so their throughputs compare directly. Ten iterations over 2 MB count as 20 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Parse(benchmark::State& state) {
    const std::string& bytes = Input(static_cast<int>(state.range(0)));
    if (!Ready(state, bytes))
        return;
    for (auto _ : state) {
        // The list is built and destroyed within the iteration, so releasing its memory is timed
        // too.
        LineList lines = ParseLines(bytes);
        benchmark::DoNotOptimize(lines.LineCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// Includes the work of Parse; what it takes beyond that benchmark is the cost of Lines().
void StringPerLine(benchmark::State& state) {
    const std::string& bytes = Input(static_cast<int>(state.range(0)));
    if (!Ready(state, bytes))
        return;
    for (auto _ : state) {
        LineList lines = ParseLines(bytes);
        benchmark::DoNotOptimize(lines.Lines().size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Locate(benchmark::State& state) {
    const std::string& bytes = Input(static_cast<int>(state.range(0)));
    if (!Ready(state, bytes))
        return;
    // Parsed once outside the loop; being const, the list is the same input for each search.
    const LineList lines = ParseLines(bytes);
    for (auto _ : state) {
        PatchSite site = LocatePatchSite(lines);
        benchmark::DoNotOptimize(site);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Format(benchmark::State& state) {
    const std::string& bytes = Input(static_cast<int>(state.range(0)));
    if (!Ready(state, bytes))
        return;
    LineList lines = ParseLines(bytes);
    // The patch is applied once, before timing, so the loop measures FormatLines alone.
    ApplyPatch(lines, LocatePatchSite(lines));
    for (auto _ : state) {
        std::string content = FormatLines(lines);
        benchmark::DoNotOptimize(content.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The argument is the index given to Input: 0 for the sample, 1 for the big file. Ready turns it
// into the label of the result.
BENCHMARK(Copy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StringPerLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Locate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Format)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
