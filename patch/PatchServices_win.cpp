#include "patch/PatchServices_win.h"
#include "rebuild/CapturedOutput.h"
#include "text/LineFile.h"

#include <utility>

namespace {

class Win32PatchServices : public PatchServices {
  public:
    Win32PatchServices(StartFailureDisplay showStartFailure, std::string capturePath,
                       ErrorCapture errorCapture)
        : showStartFailure_(std::move(showStartFailure)), capturePath_(std::move(capturePath)),
          errorCapture_(std::move(errorCapture)) {}

    void LoadLines(LineList& list, const std::string& path) override { ::LoadLines(list, path); }
    void SaveLines(const LineList& list, const std::string& path) override {
        ::SaveLines(list, path);
    }
    void CheckCaptureFile() override {
        CheckCaptureFileCreatable(capturePath_.empty() ? std::string(CaptureFileName)
                                                       : capturePath_);
    }
    std::string ReadFileBytes(const std::string& path) override { return ::ReadFileBytes(path); }
    void ReplaceFileBytes(const std::string& path, const std::string& bytes) override {
        ::ReplaceFileBytes(path, bytes);
    }
    CompilerRun RunCaptured(const std::string& workingFolder, const std::string& programPath,
                            const std::string& parameters, LineList& output) override {
        LineList errors;
        const CapturedRun run = RunCapturedThrough(
            capturePath_.empty() ? std::string(CaptureFileName) : capturePath_, workingFolder,
            programPath, parameters, output, showStartFailure_, errorCapture_.options, &errors);
        if (errors.LineCount() > 0 && errorCapture_.showErrorOutput)
            errorCapture_.showErrorOutput(errors);
        return CompilerRun{run.started, run.exitCode};
    }

  private:
    StartFailureDisplay showStartFailure_;
    std::string capturePath_;
    ErrorCapture errorCapture_;
};

} // namespace

std::unique_ptr<PatchServices> MakeWin32PatchServices(StartFailureDisplay showStartFailure,
                                                      std::string capturePath,
                                                      ErrorCapture errorCapture) {
    return std::make_unique<Win32PatchServices>(std::move(showStartFailure), std::move(capturePath),
                                                std::move(errorCapture));
}
