#pragma once
// The click on Patch: toggles the change in the source file, then rebuilds the unit.

#include "install/InstallPaths.h"
#include "patch/PatchServices.h"
#include "patch/PatchView.h"
#include "text/LeadByte.h"
#include <string>

inline constexpr const char* ConfirmRemoveText = "File is always patched!\rRemove Patch?";

// The compiler's parameters for the source file and the folder of the unit file.
std::string CompilerParameters(const std::string& sourceFile, const std::string& unitFile);

// Errors are not caught here: they reach the event dispatch. isLeadByte is the rule of the
// system's ANSI code page, in which the compiler's output is shown.
void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths,
                  LeadByteRule isLeadByte = SystemLeadByte);
