// The program as it is, on a desktop where it runs without elevation under UAC and the user then
// refuses the system's own prompt. Wine reports every process as elevated, so this is how
// scripts/screenshot shows the program's offer to start again as administrator.

#include "app/Program_win.h"

namespace {

class UnelevatedDesktop : public ElevationServices {
  public:
    ElevationState State() override { return ElevationState::NotElevated; }
    ElevatedStart StartElevatedCopy() override { return ElevatedStart::Cancelled; }
};

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    UnelevatedDesktop desktop;
    return RunProgram(instance, desktop);
}
