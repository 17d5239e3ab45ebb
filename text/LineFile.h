#pragma once
// Loading and saving a LineList from and to a file (Win32 file services).

#include "text/LineList.h"
#include <string>

// Replaces the list's lines with the file's; EFOpenError when it cannot be opened (list untouched).
void LoadLines(LineList& list, const std::string& path);

// Replaces the file's content with the list's lines. The new content is written to a temporary file
// beside the target and moved over it in one step, so a failed save never leaves the target
// truncated: EFCreateError when the target cannot be written, EWriteError when the write falls
// short.
void SaveLines(const LineList& list, const std::string& path);
