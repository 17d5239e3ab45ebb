// Saves a large list over the file it is given, for the test that kills a save midway:
//   save_child <target> <megabytes>
// The lines end in LF, so the save passes every one of them through its write buffer and takes a
// while. Exit code 0 when the save ended, 1 when it raised an error, 2 for wrong arguments.

#include "text/LineFile.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const std::size_t size = std::strtoul(argv[2], nullptr, 10) << 20;
    const std::string line = "    Filler := Filler + 1;\n";
    std::string bytes;
    bytes.reserve(size + line.size());
    while (bytes.size() < size)
        bytes += line;
    try {
        SaveLines(LineList::AdoptBytes(std::move(bytes)), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
