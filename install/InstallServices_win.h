#pragma once
#include "install/InstallServices.h"
#include <memory>

// The registry under HKEY_LOCAL_MACHINE (its 32-bit view, where the IDE writes) and the file
// system.
std::unique_ptr<InstallServices> MakeWin32InstallServices();
