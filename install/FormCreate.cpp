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

// Whether the root's last character is a backslash. In a double-byte code page the byte 0x5C
// can be the second half of a character (in 932: the katakana so, and many kanji), which is no
// backslash at all: a root ending in one still needs its separator.
bool EndsInBackslash(const std::string& root, LeadByteRule isLeadByte) {
    return SubText(root, static_cast<int>(root.size()), 1) == "\\" &&
           FileNamePart(root, isLeadByte).empty();
}

} // namespace

void FormCreate(InstallView& view, InstallServices& services, InstallPaths& paths,
                LeadByteRule isLeadByte) {
    view.MatchListColor();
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
            if (!EndsInBackslash(root, isLeadByte))
                root += "\\";
            paths.InstallRoot = root;
            paths.SourceFile = root + "source\\Win32\\vcl\\WinHelpViewer.pas";
            paths.UnitFile = root + "lib\\WinHelpViewer.dcu";
            paths.CompilerFile = root + "bin\\dcc32.exe";
            AddPresenceEntry(view, services, paths.SourceFile);
            AddPresenceEntry(view, services, paths.UnitFile);
            AddPresenceEntry(view, services, paths.CompilerFile);
        }
        if (AllFilesListedAsFound(view)) {
            view.SetPatchEnabled(true);
            view.SetStatus("Ready (all files found)");
        } else {
            view.SetPatchEnabled(false);
            view.SetStatus("Files missing!");
        }
    }
    view.PumpMessages();
}
