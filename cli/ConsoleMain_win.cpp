// quillmend-cli: the Patch command for scripts and deployment tools, without a window.

#include "cli/ConsoleCommand.h"
#include "cli/ConsoleServices_win.h"
#include "cli/StandardStreams_win.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> items(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::unique_ptr<ConsoleOutput> console = MakeStandardStreams();
    std::unique_ptr<ConsoleServices> services = MakeWin32ConsoleServices(*console);
    return RunConsoleCommand(ParseConsoleArguments(items), *services, *console);
}
