#pragma once
#include <string>

// True for an existing entry that is no folder and whose last-write time is a valid MS-DOS time.
bool FileIsPresent(const std::string& path);
