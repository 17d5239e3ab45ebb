// ShowOutput of a long compiler output into the real output pane, against one WM_SETTEXT of the
// same text into the same control. The window is created hidden, then shown for a second series.
//   output_bench <lines> <runs>

#include "app/DisplayText.h"
#include "app/MainWindow_win.h"
#include "bench/BenchSupport_win.h"

#include <cstdio>
#include <cstdlib>

namespace {

LineList CompilerLines(int count) {
    LineList lines;
    lines.AppendLine("Borland Delphi for Win32 compiler version 17.0");
    lines.AppendLine("Copyright (c) 1983,2005 Borland Software Corporation");
    for (int i = 2; i < count; ++i) {
        const std::string number = std::to_string(i);
        if (i % 3 == 0)
            lines.AppendLine("WinHelpViewer.pas(" + number +
                             ") Hint: H2077 Value assigned to 'Index" + number + "' never used");
        else if (i % 3 == 1)
            lines.AppendLine("WinHelpViewer.pas(" + number +
                             ") Warning: W1036 Variable 'Topic' might not have been initialized");
        else
            lines.AppendLine(number + " lines, 0.05 seconds, 10416 bytes code, 0 bytes data.");
    }
    return lines;
}

// Handles what is already queued and returns as soon as the queue is empty, unlike a GetMessage
// loop, which would wait.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Times both ways of filling the pane, once each per run. The text must be what the pane holds
// after ShowOutput(lines), since both results are checked against its length.
bool Series(MainWindow& form, const LineList& lines, const std::string& text, int runs,
            const std::string& name) {
    HWND memo = form.Control(IdMemo1);
    std::vector<double> showOutput, setText;
    for (int run = 0; run < runs; ++run) {
        // Alternating which goes first keeps a slow drift of the machine out of the ratio.
        for (int turn = 0; turn < 2; ++turn) {
            // Both ways start from an empty pane, and the messages this causes are handled before
            // the clock starts.
            SetWindowTextA(memo, "");
            Pump();
            // Run 0 takes ShowOutput first and WM_SETTEXT second, run 1 the reverse.
            const bool ours = (run + turn) % 2 == 0;
            const double t0 = NowMs();
            if (ours)
                form.ShowOutput(lines);
            else
                SendMessageA(memo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            const double elapsed = NowMs() - t0;
            (ours ? showOutput : setText).push_back(elapsed);
            // Checked after the clock has stopped. A pane holding less than the whole text would
            // make the time look too good, so a mismatch ends the series without figures.
            const int length = GetWindowTextLengthA(memo);
            if (length != static_cast<int>(text.size())) {
                std::fprintf(stderr, "%s: the pane holds %d bytes, expected %zu\n", name.c_str(),
                             length, text.size());
                return false;
            }
        }
    }
    PrintTimes(name + "_show_output_ms", showOutput);
    PrintTimes(name + "_settext_ms", setText);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    MainWindow form;
    if (!form.Create(GetModuleHandleA(nullptr))) {
        std::fprintf(stderr, "the window could not be created\n");
        return 1;
    }
    const LineList lines = CompilerLines(count);
    // Joined once, outside the timing: WM_SETTEXT gets a finished text, while ShowOutput is handed
    // the separate lines.
    const std::string text = OutputPaneText(lines);
    PrintFigure("output_lines", lines.LineCount());
    PrintFigure("output_mb", text.size() / 1048576.0);
    if (!Series(form, lines, text, runs, "hidden"))
        return 1;
    // The messages that showing the window brings are handled here, so they do not fall into the
    // first time of the second series.
    form.ShowCentred();
    Pump();
    if (!Series(form, lines, text, runs, "shown"))
        return 1;
    return 0;
}
