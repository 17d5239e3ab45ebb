// Drives a running Quillmend window from the command line, for the run script:
//   quillmend_drive demo    waits for the window, clicks Patch once, prints what the window shows
//   quillmend_drive close   closes the window
#include "tools/drive/ProgramDriver_win.h"
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "demo") != 0 && std::strcmp(argv[1], "close") != 0)) {
        std::fprintf(stderr, "usage: quillmend_drive demo|close\n");
        return 2;
    }
    ProgramDriver program;
    if (!program.Ok()) {
        std::fprintf(stderr, "%s\n", program.Error().c_str());
        return 1;
    }
    if (std::strcmp(argv[1], "close") == 0)
        return program.Close() == 0 ? 0 : 1;

    std::printf("Files:\n");
    for (const ListEntry& e : program.Entries())
        std::printf("  %s %s\n", e.image == 2 ? "[found]  " : "[missing]", e.caption.c_str());
    std::printf("Status: %s\n", program.Status().c_str());
    if (!program.PatchEnabled())
        return 0;
    program.ClickPatch();
    const bool done = program.WaitUntil([&] { return !program.Output().empty(); }, 30000);
    std::printf("After one click on Patch:\nStatus: %s\nOutput:\n%s", program.Status().c_str(),
                program.Output().c_str());
    if (!done) {
        // Say what the program said instead.
        for (const char* caption : {QuillmendTitle, "RunCaptured Error"}) {
            if (HWND box = program.WaitForWindow(caption, 100))
                std::printf("Box \"%s\": %s\n", caption, ProgramDriver::DialogText(box).c_str());
        }
    }
    return done ? 0 : 1;
}
