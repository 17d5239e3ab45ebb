#include "cli/ConsoleServices_win.h"

#include "install/InstallServices_win.h"
#include "patch/PatchServices_win.h"
#include "text/Errors.h"
#include "text/FullPath.h"
#include "text/LineFile.h"
#include "text/SystemErrorText.h"

#include <windows.h>


namespace {

// A file of this run's own under the temporary folder, which works for a standard user, an
// administrator and the system account alike.
std::string CaptureFileInTemp() {
    char folder[MAX_PATH + 1] = {};
    DWORD length = GetTempPathA(sizeof folder, folder);
    std::string path(folder, length > 0 && length < sizeof folder ? length : 0);
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + "quillmend-cli-" + std::to_string(GetCurrentProcessId()) + ".tmp";
}

class Win32ConsoleServices : public ConsoleServices {
  public:
    explicit Win32ConsoleServices(ConsoleOutput& console)
        : install_(MakeWin32InstallServices()),
          patch_(MakeWin32PatchServices(
              [&console](const std::string& text, const std::string& caption) {
                  console.Err(caption + ": ");
                  console.Err(text, TextEncoding::Ansi);
                  console.Err("\r\n");
              },
              CaptureFileInTemp())) {}

    InstallServices& Install() override { return *install_; }
    PatchServices& Patch() override { return *patch_; }

    bool ResolveFolder(const std::string& given, std::string& fullPath) override {
        std::string full = FullPath(given);
        const DWORD attributes = GetFileAttributesA(full.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return false;
        if (full.empty() || full.back() != '\\')
            full += '\\';
        fullPath = full;
        return true;
    }

  private:
    std::unique_ptr<InstallServices> install_;
    std::unique_ptr<PatchServices> patch_;
};

} // namespace

std::unique_ptr<ConsoleServices> MakeWin32ConsoleServices(ConsoleOutput& console) {
    return std::make_unique<Win32ConsoleServices>(console);
}
