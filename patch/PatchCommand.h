#pragma once
// The click on Patch: toggles the change in the source file, then rebuilds the unit.

#include "install/InstallPaths.h"
#include "patch/PatchServices.h"
#include "patch/PatchView.h"
#include <string>

inline constexpr const char* ConfirmRemoveText = "File is always patched!\rRemove Patch?";

// The compiler's parameters for the source file and the folder of the unit file.
std::string CompilerParameters(const std::string& sourceFile, const std::string& unitFile);

// Errors are not caught here: they reach the event dispatch.
void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths);
