#pragma once
#include "patch/PatchServices.h"
#include "rebuild/RunCaptured.h"
#include <memory>

// The file services and the captured runner of Windows; a failed compiler start goes to
// showStartFailure. The compiler's output is captured through capturePath ("Test.tmp" in the
// current folder when empty).
std::unique_ptr<PatchServices> MakeWin32PatchServices(StartFailureDisplay showStartFailure,
                                                      std::string capturePath = {});
