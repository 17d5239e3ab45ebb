// Drives Quillmend from the command line, for the scripts:
//   quillmend_drive install <folder>  lays out a sample installation of ours in <folder> (the
//                                     sample unit, a placeholder unit, the stand-in compiler),
//                                     points RootDir of this Wine prefix at it, prints the root
//   quillmend_drive demo              waits for the window, clicks Patch once, prints what the
//                                     window shows
//   quillmend_drive settle            waits for the window and until it has handled all it was sent
//   quillmend_drive click             clicks Patch once and returns at once
//   quillmend_drive patch-centre      prints where the Patch button's centre is on the screen: x y
//   quillmend_drive close             closes the window
//   quillmend_drive hold <event> <file>  makes the named event that the stand-in compiler's setting
//                                     wait= names, prints "holding", and sets it once the file
//                                     exists (or after the ceiling), so that a script can keep a
//                                     run's compiler, and with it the run's lock, where it is
// Exit code 0 when done, 1 when it failed (what failed on standard error), 2 for a wrong call.
#include "tools/drive/ProgramDriver_win.h"
#include "tools/harness/SampleInstallation_win.h"

#include <cstdio>
#include <string>

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: quillmend_drive install <folder> | demo | settle | click | patch-centre | close | "
        "hold <event> <file>\n");
    return 2;
}

int Install(const std::string& folder) {
    std::string path = WindowsPath(folder);
    for (char& c : path)
        if (c == '/')
            c = '\\';
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full) {
        std::fprintf(stderr, "not a folder name: %s\n", folder.c_str());
        return 1;
    }
    std::string root(full, length);
    if (root.back() != '\\')
        root += '\\';
    std::string error = LayOutSampleInstallation(root);
    if (error.empty())
        error = PointRootDirAt(root);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", root.c_str());
    return 0;
}

int Hold(const std::string& eventName, const std::string& releaseFile) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    if (!event) {
        std::fprintf(stderr, "cannot make the event %s: error %lu\n", eventName.c_str(),
                     GetLastError());
        return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    const std::string path = WindowsPath(releaseFile);
    const bool asked = WaitFor([&] { return Exists(path); });
    SetEvent(event);
    CloseHandle(event);
    return asked ? 0 : 1;
}

int Demo(ProgramDriver& program) {
    std::printf("Files:\n");
    for (const ListEntry& e : program.Entries())
        std::printf("  %s %s\n", e.image == 2 ? "[found]  " : "[missing]", e.caption.c_str());
    std::printf("Status: %s\n", program.Status().c_str());
    if (!program.PatchEnabled())
        return 0;
    program.ClickPatch();
    // Output, or a box that says why there is none.
    HWND box = nullptr;
    program.WaitUntil([&] {
        for (const char* caption : {QuillmendTitle, "RunCaptured Error"})
            if ((box = program.WaitForWindow(caption, 0)))
                return true;
        return !program.Output().empty();
    });
    std::printf("After one click on Patch:\nStatus: %s\nOutput:\n%s", program.Status().c_str(),
                program.Output().c_str());
    if (box)
        std::printf("Box \"%s\": %s\n", WindowText(box).c_str(), BoxText(box).c_str());
    return !box && !program.Output().empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "install")
        return argc == 3 ? Install(argv[2]) : Usage();
    if (command == "hold")
        return argc == 4 ? Hold(argv[2], argv[3]) : Usage();
    if (argc != 2 || (command != "demo" && command != "settle" && command != "click" &&
                      command != "close" && command != "patch-centre"))
        return Usage();
    ProgramDriver program;
    if (!program.Ok()) {
        std::fprintf(stderr, "%s\n", program.Error().c_str());
        return 1;
    }
    if (command == "close")
        return program.Close() == 0 ? 0 : 1;
    if (command == "settle")
        return 0;
    if (command == "patch-centre") {
        const POINT centre = program.PatchCentre();
        std::printf("%ld %ld\n", static_cast<long>(centre.x), static_cast<long>(centre.y));
        return 0;
    }
    if (command == "click") {
        program.ClickPatch();
        return 0;
    }
    return Demo(program);
}
