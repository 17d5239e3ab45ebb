#include "install/Registry_win.h"

#include "text/Errors.h"

#include <vector>

Win32Registry::Win32Registry(HKEY rootKey, REGSAM view) : rootKey_(rootKey), view_(view) {}

Win32Registry::~Win32Registry() {
    CloseKey();
}

void Win32Registry::CloseKey() {
    if (openKey_ != nullptr) {
        RegCloseKey(openKey_);
        openKey_ = nullptr;
    }
}

KeyState Win32Registry::KeyExists(const std::string& key) {
    HKEY probe = nullptr;
    REGSAM rights = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | READ_CONTROL | view_;
    const LONG result = RegOpenKeyExA(rootKey_, key.c_str(), 0, rights, &probe);
    if (result == ERROR_FILE_NOT_FOUND || result == ERROR_PATH_NOT_FOUND)
        return KeyState::Absent;
    if (result != ERROR_SUCCESS)
        return KeyState::Refused;
    RegCloseKey(probe);
    return KeyState::Present;
}

bool Win32Registry::OpenKey(const std::string& key) {
    CloseKey();
    // Query rights only: a standard user may not open keys under HKEY_LOCAL_MACHINE for writing,
    // and asking for more would make an installed IDE look absent.
    HKEY opened = nullptr;
    if (RegOpenKeyExA(rootKey_, key.c_str(), 0, KEY_QUERY_VALUE | view_, &opened) != ERROR_SUCCESS)
        return false;
    openKey_ = opened;
    return true;
}

bool Win32Registry::ValueExists(const std::string& name) {
    if (openKey_ == nullptr)
        return false;
    return RegQueryValueExA(openKey_, name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

std::string Win32Registry::ReadText(const std::string& name) {
    if (openKey_ == nullptr)
        return std::string();
    DWORD size = 0;
    if (RegQueryValueExA(openKey_, name.c_str(), nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS ||
        size == 0)
        return std::string();

    // The type is judged only once there is data: a value of any type without data reads as empty.
    std::vector<BYTE> data(size);
    DWORD type = REG_NONE;
    if (RegQueryValueExA(openKey_, name.c_str(), nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS)
        throw ERegistryException("Fehler beim Holen der Daten f\xFCr '" + name + "'");
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        throw ERegistryException("Ung\xFCltiger Datentyp f\xFCr '" + name + "'");

    // Stored as written: %VAR% references stay as they are, and the text ends at its first NUL.
    std::string text(reinterpret_cast<const char*>(data.data()), size);
    std::string::size_type nul = text.find('\0');
    if (nul != std::string::npos)
        text.erase(nul);
    return text;
}
