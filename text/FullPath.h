#pragma once
#include <string>

// The path resolved against the current folder, as the file errors name it; the path itself when
// the system cannot resolve it.
std::string FullPath(const std::string& path);
