#include "text/FullPath.h"

#include <windows.h>

std::string FullPath(const std::string& path) {
    std::string full(MAX_PATH, '\0');
    for (;;) {
        DWORD length =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        // A result that did not fit gives the size needed, terminating NUL included.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}
