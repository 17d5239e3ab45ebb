#pragma once
// The installation lookup, run once while the main window is created and still hidden.

#include "app/UserInterface.h"
#include "install/InstallPaths.h"
#include "install/InstallServices.h"

inline constexpr const char* InstallKey = "SOFTWARE\\Borland\\BDS\\3.0";
inline constexpr const char* InstallValue = "RootDir";

// Finds the IDE, fills paths, lists the three files and enables Patch when all are present.
// Errors (the registry's) are not caught here.
void FormCreate(UserInterface& ui, InstallServices& services, InstallPaths& paths);
