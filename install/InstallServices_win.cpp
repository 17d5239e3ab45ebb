#include "install/InstallServices_win.h"

#include "install/Registry_win.h"
#include "text/FileIsPresent.h"

namespace {

class Win32InstallServices : public InstallServices {
  public:
    std::unique_ptr<RegistryAccess> CreateRegistry() override {
        // The IDE is a 32-bit program and writes its key into the 32-bit view.
        return std::make_unique<Win32Registry>(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
    }
    bool FileIsPresent(const std::string& path) override { return ::FileIsPresent(path); }
    std::string VirtualStoreFolder() override {
        // Set for every user from Vista on, the system account included; XP, which has no
        // VirtualStore, has no such variable either.
        char folder[MAX_PATH + 1] = {};
        const DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", folder, sizeof folder);
        if (length == 0 || length >= sizeof folder)
            return {};
        return std::string(folder, length) + "\\VirtualStore";
    }
};

} // namespace

std::unique_ptr<InstallServices> MakeWin32InstallServices() {
    return std::make_unique<Win32InstallServices>();
}
