#include "install/FormCreate.h"

#include "text/PathParts.h"
#include "text/TextFunctions.h"

#include <memory>

namespace {

void AddPresenceEntry(UserInterface& ui, InstallServices& services, const std::string& path) {
    int image = services.FileIsPresent(path) ? ImageFound : ImageMissing;
    ui.AddFileEntry(FileNamePart(path), image);
}

// Read back from the list itself, so the button always agrees with the marks a person sees.
bool AllFilesListedAsFound(const UserInterface& ui) {
    if (ui.FileEntryCount() != 3)
        return false;
    for (int index = 0; index < 3; ++index) {
        if (ui.FileEntryImage(index) != ImageFound)
            return false;
    }
    return true;
}

} // namespace

void FormCreate(UserInterface& ui, InstallServices& services, InstallPaths& paths) {
    ui.MatchListColor();
    {
        // Released at the end of this block, or on the way out when the registry raises an error.
        std::unique_ptr<RegistryAccess> registry = services.CreateRegistry();
        if (registry->KeyExists(InstallKey)) {
            // Whether the open worked is not asked: a key that cannot be opened reads like a key
            // without the value, and the files are then looked for under the drive's root.
            registry->OpenKey(InstallKey);
            std::string root;
            if (registry->ValueExists(InstallValue))
                root = registry->ReadText(InstallValue);
            if (root.empty() || SubText(root, static_cast<int>(root.size()), 1) != "\\")
                root += "\\";
            paths.InstallRoot = root;
            paths.SourceFile = root + "source\\Win32\\vcl\\WinHelpViewer.pas";
            paths.UnitFile = root + "lib\\WinHelpViewer.dcu";
            paths.CompilerFile = root + "bin\\dcc32.exe";
            AddPresenceEntry(ui, services, paths.SourceFile);
            AddPresenceEntry(ui, services, paths.UnitFile);
            AddPresenceEntry(ui, services, paths.CompilerFile);
        }
        if (AllFilesListedAsFound(ui)) {
            ui.SetPatchEnabled(true);
            ui.SetStatus("Ready (all files found)");
        } else {
            ui.SetPatchEnabled(false);
            ui.SetStatus("Files missing!");
        }
    }
    ui.PumpMessages();
}
