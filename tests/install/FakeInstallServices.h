#pragma once
// A registry and file system that only answer as told and write every call into a shared log,
// so the order of registry, file and window calls can be checked as one sequence.

#include "install/InstallServices.h"
#include "text/Errors.h"

#include <set>
#include <string>
#include <vector>

enum class ReadOutcome { Text, DataTypeError, ReadError };

struct FakeRegistrySetup {
    bool keyPresent = true;
    bool keyRefused = false; // true: the key is there but its probe is refused
    bool keyOpens = true;    // false: the key exists but the open fails, so no key is open
    bool valuePresent = true;
    ReadOutcome outcome = ReadOutcome::Text;
    std::string text; // what ReadText gives for ReadOutcome::Text
};

class FakeRegistry : public RegistryAccess {
  public:
    FakeRegistry(const FakeRegistrySetup& setup, std::vector<std::string>& log)
        : setup_(setup), log_(log) {}
    ~FakeRegistry() override { log_.push_back("ReleaseRegistry"); }

    KeyState KeyExists(const std::string& key) override {
        log_.push_back("KeyExists(" + key + ")");
        if (!setup_.keyPresent)
            return KeyState::Absent;
        return setup_.keyRefused ? KeyState::Refused : KeyState::Present;
    }
    bool OpenKey(const std::string& key) override {
        log_.push_back("OpenKey(" + key + ")");
        open_ = setup_.keyPresent && setup_.keyOpens;
        return open_;
    }
    bool ValueExists(const std::string& name) override {
        log_.push_back("ValueExists(" + name + ")");
        return open_ && setup_.valuePresent;
    }
    std::string ReadText(const std::string& name) override {
        log_.push_back("ReadText(" + name + ")");
        switch (setup_.outcome) {
        case ReadOutcome::DataTypeError:
            throw ERegistryException("Ung\xFCltiger Datentyp f\xFCr '" + name + "'");
        case ReadOutcome::ReadError:
            throw ERegistryException("Fehler beim Holen der Daten f\xFCr '" + name + "'");
        case ReadOutcome::Text:
            break;
        }
        return setup_.text;
    }

  private:
    FakeRegistrySetup setup_;
    std::vector<std::string>& log_;
    bool open_ = false;
};

class FakeInstallServices : public InstallServices {
  public:
    FakeInstallServices(FakeRegistrySetup setup, std::set<std::string> presentFiles,
                        std::vector<std::string>& log)
        : setup_(std::move(setup)), presentFiles_(std::move(presentFiles)), log_(log) {}

    std::unique_ptr<RegistryAccess> CreateRegistry() override {
        log_.push_back("CreateRegistry");
        return std::make_unique<FakeRegistry>(setup_, log_);
    }
    bool FileIsPresent(const std::string& path) override {
        log_.push_back("FileIsPresent(" + path + ")");
        return presentFiles_.count(path) != 0;
    }

  private:
    FakeRegistrySetup setup_;
    std::set<std::string> presentFiles_;
    std::vector<std::string>& log_;
};
