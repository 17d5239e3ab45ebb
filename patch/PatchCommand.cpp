#include "patch/PatchCommand.h"
#include "patch/PatchSite.h"
#include "text/PathParts.h"
#include "text/TextFunctions.h"

std::string CompilerParameters(const std::string& sourceFile, const std::string& unitFile) {
    const std::string unitFolder = FolderPart(unitFile);
    std::string parameters = "\"" + sourceFile + "\" -Q -H -n";
    // Unquoted, a folder with a blank (the default "C:\Program Files\...") would reach the compiler
    // as two arguments. Quoted, its trailing backslash must go: \" would escape the closing quote.
    if (unitFolder.find_first_of(" \t") != std::string::npos) {
        std::string folder = unitFolder;
        if (!folder.empty() && folder.back() == '\\')
            folder.pop_back();
        return parameters + "\"" + folder + "\"";
    }
    return parameters + unitFolder;
}

namespace {

bool SingleByteCodePage(LeadByteRule isLeadByte) {
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (isLeadByte(static_cast<unsigned char>(byte)))
            return false;
    return true;
}

} // namespace

void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths,
                  LeadByteRule isLeadByte) {
    // The working list lives on the stack, so it is released on every path, errors included.
    LineList working;
    bool changed = false;

    view.SetStatus("");
    view.ClearOutput();
    view.PumpMessages();

    services.LoadLines(working, paths.SourceFile);

    const PatchSite site = LocatePatchSite(working);
    switch (site.State) {
    case PatchState::NotPatched:
        changed = true;
        view.SetStatus(view.FileEntryCaption(0) + " patched...");
        ApplyPatch(working, site);
        break;
    case PatchState::Patched:
        if (view.ConfirmYesNo(ConfirmRemoveText)) {
            RemovePatch(working, site);
            changed = true;
            view.SetStatus("patch removed from " + view.FileEntryCaption(0) + "...");
        } else {
            view.SetStatus("patch not removed");
        }
        break;
    case PatchState::Unconfirmed:
        view.SetStatus("Version not confirmed!");
        break;
    }

    if (changed) {
        services.CheckCaptureFile();
        services.SaveLines(working, paths.SourceFile);
        view.PumpMessages();
    }
    working.ClearLines();
    if (changed) {
        services.RunCaptured(FolderPart(paths.SourceFile), paths.CompilerFile,
                             CompilerParameters(paths.SourceFile, paths.UnitFile), working);
    }
    // The compiler's OEM u-umlaut (0x81) shown as the ANSI one (0xFC): right for a Western
    // system. In a double-byte code page 0x81 begins a character of its own (in 932 the
    // punctuation of the line), which the replacement would break.
    if (working.LineCount() >= 1 && SingleByteCodePage(isLeadByte))
        working.SetLine(0, ReplaceAll(working.LineAt(0), "\x81", "\xFC"));
    view.ShowOutput(working);
}
