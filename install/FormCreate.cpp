#include "install/FormCreate.h"

#include "text/PathParts.h"
#include "text/TextFunctions.h"

#include <memory>

namespace {

void AddPresenceEntry(InstallView& view, InstallServices& services, const std::string& path) {
    int image = services.FileIsPresent(path) ? ImageFound : ImageMissing;
    view.AddFileEntry(FileNamePart(path), image);
}

// Read back from the list itself, so the button always agrees with the marks a person sees.
bool AllFilesListedAsFound(const InstallView& view) {
    if (view.FileEntryCount() != 3)
        return false;
    for (int index = 0; index < 3; ++index) {
        if (view.FileEntryImage(index) != ImageFound)
            return false;
    }
    return true;
}

void ShowReadiness(InstallView& view) {
    if (AllFilesListedAsFound(view)) {
        view.SetPatchEnabled(true);
        view.SetStatus("Ready (all files found)");
    } else {
        view.SetPatchEnabled(false);
        view.SetStatus("Files missing!");
    }
}

// Whether the root's last character is a backslash. In a double-byte code page the byte 0x5C
// can be the second half of a character (in 932: the katakana so, and many kanji), which is no
// backslash at all: a root ending in one still needs its separator.
bool EndsInBackslash(const std::string& root, LeadByteRule isLeadByte) {
    return SubText(root, static_cast<int>(root.size()), 1) == "\\" &&
           FileNamePart(root, isLeadByte).empty();
}

} // namespace

RegistryRoot ReadRegistryRoot(RegistryAccess& registry) {
    RegistryRoot found;
    switch (registry.KeyExists(InstallKey)) {
    case KeyState::Absent:
        found.finding = RootFinding::KeyAbsent;
        return found;
    case KeyState::Refused:
        found.finding = RootFinding::KeyRefused;
        return found;
    case KeyState::Present:
        break;
    }
    const bool opened = registry.OpenKey(InstallKey);
    if (!registry.ValueExists(InstallValue)) {
        found.finding = opened ? RootFinding::ValueAbsent : RootFinding::KeyNotOpened;
        return found;
    }
    found.finding = RootFinding::Found;
    found.text = registry.ReadText(InstallValue);
    return found;
}

void LookUpInstallation(InstallView& view, InstallServices& services, const std::string& root,
                        InstallPaths& paths, LeadByteRule isLeadByte) {
    paths.InstallRoot = EndsInBackslash(root, isLeadByte) ? root : root + "\\";
    paths.SourceFile = paths.InstallRoot + "source\\Win32\\vcl\\WinHelpViewer.pas";
    paths.UnitFile = paths.InstallRoot + "lib\\WinHelpViewer.dcu";
    paths.CompilerFile = paths.InstallRoot + "bin\\dcc32.exe";
    AddPresenceEntry(view, services, paths.SourceFile);
    AddPresenceEntry(view, services, paths.UnitFile);
    AddPresenceEntry(view, services, paths.CompilerFile);
    ShowReadiness(view);
}

void FormCreate(InstallView& view, InstallServices& services, InstallPaths& paths,
                LeadByteRule isLeadByte) {
    view.MatchListColor();
    {
        // Released at the end of this block, or on the way out when the registry raises an error.
        std::unique_ptr<RegistryAccess> registry = services.CreateRegistry();
        const RegistryRoot found = ReadRegistryRoot(*registry);
        switch (found.finding) {
        case RootFinding::KeyAbsent:
        case RootFinding::KeyRefused:
            // A key that may not even be probed reads as none, as it always has in the window.
            ShowReadiness(view);
            break;
        case RootFinding::Found:
        case RootFinding::KeyNotOpened:
        case RootFinding::ValueAbsent:
            // A key that cannot be opened reads like a key without the value, and the files are
            // then looked for under the drive's root.
            LookUpInstallation(view, services, found.text, paths, isLeadByte);
            break;
        }
    }
    view.PumpMessages();
}
