#pragma once
// The whole program once its instance is known: the window, the lookup, the Patch command and the
// message loop. The system's elevation is passed in, so that a picture of the elevation offer can
// be taken under Wine, which reports every process as elevated.

#include "app/Elevation.h"
#include <windows.h>

int RunProgram(HINSTANCE instance, ElevationServices& elevation);
