#pragma once
// The installation lookup: at start, before the window is shown, from the registry; or from a root
// that a caller found elsewhere.

#include "install/InstallPaths.h"
#include "install/InstallServices.h"
#include "install/InstallView.h"
#include "text/LeadByte.h"

inline constexpr const char* InstallKey = "SOFTWARE\\Borland\\BDS\\3.0";
inline constexpr const char* InstallValue = "RootDir";

// What the registry says of the installation's root.
enum class RootFinding {
    Found,        // the key opened and holds RootDir: text is its value (possibly empty)
    KeyAbsent,    // no such key
    KeyRefused,   // the key is there, its probe was refused
    KeyNotOpened, // the key is there, its open for reading failed
    ValueAbsent   // the key opened and holds no RootDir
};

struct RegistryRoot {
    RootFinding finding = RootFinding::KeyAbsent;
    std::string text;
};

// Asks the registry for RootDir in the order the window asks it. Errors (the registry's) are not
// caught here.
RegistryRoot ReadRegistryRoot(RegistryAccess& registry);

// The lookup from a root on: the three paths built under it (a backslash added where the root
// lacks one), each file tested once and listed with its mark, and the readiness shown. isLeadByte
// is the rule of the code page that the root is written in.
void LookUpInstallation(InstallView& view, InstallServices& services, const std::string& root,
                        InstallPaths& paths, LeadByteRule isLeadByte = SystemLeadByte);

// Finds the IDE through the registry, fills paths, lists the three files and enables Patch when
// all are present. Errors (the registry's) are not caught here.
void FormCreate(InstallView& view, InstallServices& services, InstallPaths& paths,
                LeadByteRule isLeadByte = SystemLeadByte);
