#pragma once
// What the Windows tests share of files and folders: the harness's own helpers (a folder of its own
// for one test, byte-exact file helpers, guards that put process state back).

#include "tools/harness/Files_win.h"

#include <string>

// The old name of the harness's ProgramBeside, kept only until its last caller uses that.
inline std::string ProgramBesideTests(const std::string& name) {
    return ProgramBeside(name);
}
