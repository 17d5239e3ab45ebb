#include "patch/PatchCommand.h"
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

// Decides on the change and sets the status text; true when the list was changed. The status is
// always set before anything is written.
bool ChangeBySite(PatchView& view, LineList& working, const PatchSite& site, PatchIntent intent) {
    switch (site.State) {
    case PatchState::NotPatched:
        if (intent == PatchIntent::Remove)
            return false;
        view.SetStatus(view.FileEntryCaption(0) + " patched...");
        ApplyPatch(working, site);
        return true;
    case PatchState::Patched:
        if (intent == PatchIntent::Apply)
            return false;
        if (intent == PatchIntent::Remove || view.ConfirmYesNo(ConfirmRemoveText)) {
            RemovePatch(working, site);
            view.SetStatus("patch removed from " + view.FileEntryCaption(0) + "...");
            return true;
        }
        view.SetStatus("patch not removed");
        return false;
    case PatchState::Unconfirmed:
        view.SetStatus("Version not confirmed!");
        return false;
    }
    return false;
}

} // namespace

PatchOutcome RunPatchCommand(PatchView& view, PatchServices& services, const InstallPaths& paths,
                             PatchIntent intent, LeadByteRule isLeadByte) {
    const bool unattended = intent != PatchIntent::Toggle;
    PatchOutcome outcome;
    // The working list lives on the stack, so it is released on every path, errors included.
    LineList working;
    // An unattended run keeps the bytes it read, to put them back should the rebuild fail.
    std::string original;

    view.SetStatus("");
    view.ClearOutput();
    view.PumpMessages();

    const auto command = [&] {
        if (unattended) {
            original = services.ReadFileBytes(paths.SourceFile);
            working = LineList::AdoptBytes(original);
        } else {
            services.LoadLines(working, paths.SourceFile);
        }
        outcome.read = true;

        const PatchSite site = LocatePatchSite(working);
        outcome.found = site.State;
        const bool changed = ChangeBySite(view, working, site, intent);

        if (changed) {
            services.CheckCaptureFile();
            services.SaveLines(working, paths.SourceFile);
            outcome.saved = true;
            view.PumpMessages();
        }
        working.ClearLines();
        if (changed) {
            outcome.compiler =
                services.RunCaptured(FolderPart(paths.SourceFile), paths.CompilerFile,
                                     CompilerParameters(paths.SourceFile, paths.UnitFile), working);
        }
        outcome.compilerLines = working;
    };
    if (unattended)
        outcome.error = ErrorOf(command);
    else
        command();

    // Left alone, a source saved but not compiled disagrees with its unit; nobody is watching
    // to notice, so the source goes back to what it was.
    if (unattended && outcome.saved && (outcome.error || !outcome.compiler.Succeeded())) {
        outcome.putBackError = ErrorOf([&] {
            services.ReplaceFileBytes(paths.SourceFile, original);
            outcome.putBack = true;
        });
    }
    if (outcome.error)
        return outcome;

    // The compiler's OEM u-umlaut (0x81) shown as the ANSI one (0xFC): right for a Western
    // system's window. In a double-byte code page 0x81 begins a character of its own (in 932 the
    // punctuation of the line), which the replacement would break. An unattended run's output
    // goes on in the OEM code page it came in.
    if (!unattended && working.LineCount() >= 1 && SingleByteCodePage(isLeadByte))
        working.SetLine(0, ReplaceAll(working.LineAt(0), "\x81", "\xFC"));
    view.ShowOutput(working);
    return outcome;
}

void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths,
                  LeadByteRule isLeadByte) {
    RunPatchCommand(view, services, paths, PatchIntent::Toggle, isLeadByte);
}
