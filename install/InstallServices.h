#pragma once
// What the installation lookup needs from the platform.

#include "install/RegistryAccess.h"
#include <memory>
#include <string>

class InstallServices {
  public:
    virtual ~InstallServices() = default;
    // A registry access rooted at HKEY_LOCAL_MACHINE, no key open yet.
    virtual std::unique_ptr<RegistryAccess> CreateRegistry() = 0;
    virtual bool FileIsPresent(const std::string& path) = 0;
    // The current user's %LOCALAPPDATA%\VirtualStore; empty where the system has none (XP).
    virtual std::string VirtualStoreFolder() { return {}; }
};
