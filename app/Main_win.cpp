// Program start: the system's own elevation, then the program.

#include "app/Elevation_win.h"
#include "app/Program_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    std::unique_ptr<ElevationServices> elevation = MakeWin32ElevationServices();
    return RunProgram(instance, *elevation);
}
