#pragma once
#include "patch/PatchServices.h"
#include "rebuild/RunCaptured.h"
#include <memory>

// The file services and the captured runner of Windows; a failed compiler start goes to
// showStartFailure.
std::unique_ptr<PatchServices> MakeWin32PatchServices(StartFailureDisplay showStartFailure);
