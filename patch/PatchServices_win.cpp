#include "patch/PatchServices_win.h"
#include "rebuild/RunCaptured.h"
#include "text/LineFile.h"

namespace {

class Win32PatchServices : public PatchServices {
  public:
    explicit Win32PatchServices(UserInterface& ui) : ui_(ui) {}

    void LoadLines(LineList& list, const std::string& path) override { ::LoadLines(list, path); }
    void SaveLines(const LineList& list, const std::string& path) override {
        ::SaveLines(list, path);
    }
    bool RunCaptured(const std::string& workingFolder, const std::string& programPath,
                     const std::string& parameters, LineList& output) override {
        return ::RunCaptured(workingFolder, programPath, parameters, output, ui_);
    }

  private:
    UserInterface& ui_;
};

} // namespace

std::unique_ptr<PatchServices> MakeWin32PatchServices(UserInterface& ui) {
    return std::make_unique<Win32PatchServices>(ui);
}
