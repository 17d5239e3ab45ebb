#pragma once
// Per-user copies in the VirtualStore. On Vista and later, a 32-bit program without a manifest
// that writes under "Program Files" or the Windows folder writes into the user's
// %LOCALAPPDATA%\VirtualStore instead, and from then on every such program of that user (the IDE
// among them) reads the copy, not the real file. Quillmend's manifest keeps it out of there, so it
// sees the real files and is the one place that can tell.

#include "install/InstallPaths.h"
#include "install/InstallServices.h"
#include "text/LineList.h"

#include <string>
#include <vector>

// Where the system would keep a copy of the file: the store followed by the path without its
// drive ("C:\Program Files\x" -> store + "\Program Files\x"). Empty when the store is empty or
// the path does not start with a drive letter (a network path is never redirected).
std::string VirtualStorePath(const std::string& store, const std::string& path);

// The copies that exist of the source file, the unit and the compiler, in that order.
std::vector<std::string> VirtualStoreCopies(InstallServices& services, const InstallPaths& paths);

// What the output pane says about them at start: the folder that holds them all, then each copy
// below it; empty when there are none.
LineList VirtualStoreNote(const std::vector<std::string>& copies);
