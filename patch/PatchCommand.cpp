#include "patch/PatchCommand.h"
#include "text/PathParts.h"
#include "text/TextFunctions.h"

#include <exception>
#include <memory>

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

PatchState StateAfter(PatchIntent intent, PatchState found) {
    if (intent == PatchIntent::Apply)
        return PatchState::Patched;
    if (intent == PatchIntent::Remove)
        return PatchState::NotPatched;
    return found == PatchState::NotPatched ? PatchState::Patched : PatchState::NotPatched;
}

// A click waiting at a pump point runs a whole command inside another, on the one thread. The
// record that a command under way wrote is that command's to pay with its own compiler run, not a
// rebuild that a cut-off run left owed: a command inside it does as it would without the record.
thread_local int commandsUnderWay = 0;
thread_local bool recordOfACommandUnderWay = false;

class CommandUnderWay {
  public:
    CommandUnderWay() { ++commandsUnderWay; }
    ~CommandUnderWay() {
        if (--commandsUnderWay == 0)
            recordOfACommandUnderWay = false;
    }
    CommandUnderWay(const CommandUnderWay&) = delete;
    CommandUnderWay& operator=(const CommandUnderWay&) = delete;
};

// One run's hold on the installation: the source and the record of an owed rebuild are read only
// while it is held.
class Run {
  public:
    Run(PatchServices& services, const InstallPaths& paths, PatchIntent intent,
        PatchOutcome& outcome)
        : services_(services), paths_(paths), intent_(intent), outcome_(outcome) {}

    void Lock() {
        lock_ = services_.LockInstallation(paths_.SourceFile);
        if (!lock_) {
            outcome_.busy = true;
            throw QuillmendError(BusyMessage(paths_.SourceFile));
        }
    }
    void Unlock() { lock_.reset(); }

    // The record first: a run that saved and was cut off left it before its save.
    PatchSite Read(LineList& working) {
        outcome_.owed = services_.ReadOwedRebuild(paths_.SourceFile);
        if (recordOfACommandUnderWay)
            outcome_.owed.reset();
        if (intent_ == PatchIntent::Toggle) {
            services_.LoadLines(working, paths_.SourceFile);
        } else {
            original_ = services_.ReadFileBytes(paths_.SourceFile);
            working = LineList::AdoptBytes(original_);
        }
        outcome_.read = true;
        const PatchSite site = LocatePatchSite(working);
        outcome_.found = site.State;
        return site;
    }

    const std::string& Original() const { return original_; }

  private:
    PatchServices& services_;
    const InstallPaths& paths_;
    PatchIntent intent_;
    PatchOutcome& outcome_;
    std::unique_ptr<InstallationLock> lock_;
    std::string original_;
};

enum class Step { Nothing, Change, Rebuild };

// Decides what the run does and sets the status text, always before anything is written. The
// window's prompt waits with the lock let go: whoever answers it, no other program waits on them.
// After Yes the source is read again under the lock, and the removal is made on what it holds
// then.
Step Decide(PatchView& view, Run& run, LineList& working, PatchSite& site, PatchIntent intent,
            const PatchOutcome& outcome) {
    const std::string name = view.FileEntryCaption(0);
    // An owed rebuild is paid on the source as it stands when it is already as asked; a click pays
    // it when the source still holds the state the record names (else the click is as ever, and
    // a change it makes pays it too).
    const bool asAsked = intent == PatchIntent::Apply    ? site.State == PatchState::Patched
                         : intent == PatchIntent::Remove ? site.State == PatchState::NotPatched
                                                         : outcome.owed == site.State;
    if (outcome.owed && site.State != PatchState::Unconfirmed && asAsked) {
        view.SetStatus(RebuildStatusText(name));
        return Step::Rebuild;
    }
    switch (site.State) {
    case PatchState::NotPatched:
        if (intent == PatchIntent::Remove)
            return Step::Nothing;
        view.SetStatus(name + " patched...");
        ApplyPatch(working, site);
        return Step::Change;
    case PatchState::Patched:
        if (intent == PatchIntent::Apply)
            return Step::Nothing;
        if (intent == PatchIntent::Toggle) {
            run.Unlock();
            if (!view.ConfirmYesNo(ConfirmRemoveText)) {
                view.SetStatus("patch not removed");
                return Step::Nothing;
            }
            run.Lock();
            site = run.Read(working);
            if (site.State == PatchState::NotPatched) {
                view.SetStatus(AlreadyRemovedStatusText(name));
                return Step::Nothing;
            }
            if (site.State == PatchState::Unconfirmed) {
                view.SetStatus("Version not confirmed!");
                return Step::Nothing;
            }
        }
        RemovePatch(working, site);
        view.SetStatus("patch removed from " + name + "...");
        return Step::Change;
    case PatchState::Unconfirmed:
        break;
    }
    view.SetStatus("Version not confirmed!");
    return Step::Nothing;
}

// The record as the run found it: a rebuild owed from before stays owed.
void RestoreRecord(PatchServices& services, const InstallPaths& paths,
                   std::optional<PatchState> owed) {
    if (owed)
        services.RecordOwedRebuild(paths.SourceFile, *owed);
    else
        services.ClearOwedRebuild(paths.SourceFile);
}

} // namespace

std::string RebuildStatusText(const std::string& fileName) {
    return "owed rebuild of " + fileName + "...";
}

std::string AlreadyRemovedStatusText(const std::string& fileName) {
    return "patch already removed from " + fileName;
}

std::vector<MessagePart> BusyMessage(const std::string& sourceFile) {
    return {{"Another run of Quillmend is changing this installation: ", true},
            {sourceFile, false},
            {". Nothing was changed; try again when it has finished.", true}};
}

LineList OwedRebuildNote(std::optional<PatchState> owed, PatchState state,
                         const std::string& fileName) {
    LineList note;
    if (!owed)
        return note;
    // One line each, under the VirtualStore note in a pane of six lines without a scroll bar.
    // When the source no longer holds the recorded state a click changes it as ever, and that
    // change's compiler run is the rebuild.
    if (*owed == state && state != PatchState::Unconfirmed)
        note.AppendLine("The unit of " + fileName + " is out of date; click Patch to rebuild it.");
    else
        note.AppendLine("The unit of " + fileName +
                        " is out of date; the next change rebuilds it.");
    return note;
}

PatchOutcome RunPatchCommand(PatchView& view, PatchServices& services, const InstallPaths& paths,
                             PatchIntent intent, LeadByteRule isLeadByte) {
    const bool unattended = intent != PatchIntent::Toggle;
    PatchOutcome outcome;
    // The working list lives on the stack, so it is released on every path, errors included.
    LineList working;
    const CommandUnderWay underWay;
    Run run(services, paths, intent, outcome);

    view.SetStatus("");
    view.ClearOutput();
    view.PumpMessages();

    const auto command = [&] {
        run.Lock();
        PatchSite site = run.Read(working);
        const Step step = Decide(view, run, working, site, intent, outcome);
        outcome.rebuildOnly = step == Step::Rebuild;

        if (step == Step::Change) {
            services.CheckCaptureFile();
            // On the disk before the save begins: cut off after it, the run leaves the record.
            services.RecordOwedRebuild(paths.SourceFile, StateAfter(intent, outcome.found));
            const bool recordBefore = recordOfACommandUnderWay;
            recordOfACommandUnderWay = true;
            std::exception_ptr saveError;
            try {
                services.SaveLines(working, paths.SourceFile);
            } catch (...) {
                saveError = std::current_exception();
            }
            if (saveError) {
                // A save replaces the source in one step or not at all: it is as it was, and so
                // is the debt. A record left naming the unsaved state would send the next run
                // to pay for a change that never happened.
                // (Inside a command under way the record is that command's, to pay.)
                if (!recordBefore) {
                    ErrorOf([&] { RestoreRecord(services, paths, outcome.owed); });
                    recordOfACommandUnderWay = false;
                }
                std::rethrow_exception(saveError);
            }
            outcome.saved = true;
        }
        if (step != Step::Nothing)
            view.PumpMessages();
        working.ClearLines();
        if (step != Step::Nothing) {
            outcome.compiler =
                services.RunCaptured(FolderPart(paths.SourceFile), paths.CompilerFile,
                                     CompilerParameters(paths.SourceFile, paths.UnitFile), working);
            if (outcome.compiler.Succeeded()) {
                services.ClearOwedRebuild(paths.SourceFile);
                recordOfACommandUnderWay = false;
            }
        }
        outcome.compilerLines = working;
    };
    if (unattended)
        outcome.error = ErrorOf(command);
    else
        command();

    // Left alone, a source saved but not compiled disagrees with its unit; nobody is watching
    // to notice, so the source goes back to what it was, and with it the record: a rebuild owed
    // from before this run is owed still.
    if (unattended && outcome.saved && (outcome.error || !outcome.compiler.Succeeded())) {
        outcome.putBackError = ErrorOf([&] {
            services.ReplaceFileBytes(paths.SourceFile, run.Original());
            outcome.putBack = true;
            RestoreRecord(services, paths, outcome.owed);
        });
    }
    run.Unlock();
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
