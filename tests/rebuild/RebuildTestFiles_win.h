#pragma once
// The runner's tests work in folders of their own (the capture file lives in the current folder).

#include "tools/harness/Files_win.h"

#include <string>

inline std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}
