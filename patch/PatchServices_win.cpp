#include "patch/PatchServices_win.h"
#include "text/LineFile.h"

#include <utility>

namespace {

class Win32PatchServices : public PatchServices {
  public:
    explicit Win32PatchServices(StartFailureDisplay showStartFailure)
        : showStartFailure_(std::move(showStartFailure)) {}

    void LoadLines(LineList& list, const std::string& path) override { ::LoadLines(list, path); }
    void SaveLines(const LineList& list, const std::string& path) override {
        ::SaveLines(list, path);
    }
    bool RunCaptured(const std::string& workingFolder, const std::string& programPath,
                     const std::string& parameters, LineList& output) override {
        return ::RunCaptured(workingFolder, programPath, parameters, output, showStartFailure_);
    }

  private:
    StartFailureDisplay showStartFailure_;
};

} // namespace

std::unique_ptr<PatchServices> MakeWin32PatchServices(StartFailureDisplay showStartFailure) {
    return std::make_unique<Win32PatchServices>(std::move(showStartFailure));
}
