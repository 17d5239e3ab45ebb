#pragma once
// The little the lookup needs of the registry, under one fixed root key. Releasing the access
// (destroying the object) closes the open key, if any.

#include <string>

// What a probe of a key found. A key that is there but may not be read is told apart from one
// that is not there at all: one is a fault of the machine, the other a machine without the IDE.
enum class KeyState { Absent, Present, Refused };

class RegistryAccess {
  public:
    virtual ~RegistryAccess() = default;
    // Opens the key with the rights to query, enumerate and read its security, and closes it again.
    // Any failure other than a key that is not there counts as refused.
    virtual KeyState KeyExists(const std::string& key) = 0;
    // Opens the key for reading, never creating it; false, with no key open, when that fails.
    virtual bool OpenKey(const std::string& key) = 0;
    // False when no key is open.
    virtual bool ValueExists(const std::string& name) = 0;
    // Size query failed or size 0: empty text. Read failed: ERegistryException "Fehler beim Holen
    // der Daten für '<name>'". Not REG_SZ/REG_EXPAND_SZ: ERegistryException "Ungültiger Datentyp
    // für
    // '<name>'". Otherwise the data up to its first NUL, environment references unexpanded.
    virtual std::string ReadText(const std::string& name) = 0;
};
