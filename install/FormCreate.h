#pragma once
// The installation lookup, run once at start, before the window is shown.

#include "install/InstallPaths.h"
#include "install/InstallServices.h"
#include "install/InstallView.h"
#include "text/LeadByte.h"

inline constexpr const char* InstallKey = "SOFTWARE\\Borland\\BDS\\3.0";
inline constexpr const char* InstallValue = "RootDir";

// Finds the IDE, fills paths, lists the three files and enables Patch when all are present.
// Errors (the registry's) are not caught here. isLeadByte is the rule of the code page that the
// root is written in.
void FormCreate(InstallView& view, InstallServices& services, InstallPaths& paths,
                LeadByteRule isLeadByte = SystemLeadByte);
