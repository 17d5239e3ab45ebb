#pragma once
#include "app/UserInterface.h"
#include "patch/PatchServices.h"
#include <memory>

// The file services and the captured runner of Windows; the runner's error box goes to ui.
std::unique_ptr<PatchServices> MakeWin32PatchServices(UserInterface& ui);
