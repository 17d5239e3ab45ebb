#pragma once
// The console program's command line: one command and an optional installation root.

#include <string>
#include <vector>

enum class ConsoleCommandKind { Status, Apply, Remove, Help };

struct ConsoleArguments {
    ConsoleCommandKind command = ConsoleCommandKind::Help;
    std::string root; // from --root; empty when the registry is to be asked
    bool rootGiven = false;
    std::string error; // why the arguments cannot be used; empty when they can
};

// The items after the program's own name. Commands and options are matched without regard to the
// case of ASCII letters, as Windows' own console tools do.
ConsoleArguments ParseConsoleArguments(const std::vector<std::string>& items);

// The usage and exit codes, as --help prints them (CR LF line breaks).
std::string ConsoleUsage();
