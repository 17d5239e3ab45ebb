#pragma once
// RegistryAccess over the Win32 registry, with the ANSI API.

#include "install/RegistryAccess.h"

#include <windows.h>

class Win32Registry : public RegistryAccess {
  public:
    // view is added to every open: KEY_WOW64_32KEY makes the 64-bit build see the keys that a
    // 32-bit program sees, 0 takes the process's own view.
    explicit Win32Registry(HKEY rootKey, REGSAM view = KEY_WOW64_32KEY);
    ~Win32Registry() override;
    Win32Registry(const Win32Registry&) = delete;
    Win32Registry& operator=(const Win32Registry&) = delete;

    KeyState KeyExists(const std::string& key) override;
    bool OpenKey(const std::string& key) override;
    bool ValueExists(const std::string& name) override;
    std::string ReadText(const std::string& name) override;

  private:
    void CloseKey();

    HKEY rootKey_;
    REGSAM view_;
    HKEY openKey_ = nullptr;
};
