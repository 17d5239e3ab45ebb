#pragma once
#include "app/Elevation.h"
#include <memory>

// The process token's elevation, where the system has one, and ShellExecuteEx with "runas".
std::unique_ptr<ElevationServices> MakeWin32ElevationServices();
