#pragma once
// The Patch command: toggles the change in the source file, then rebuilds the unit. The window's
// click toggles; an unattended run asks for one direction only.

#include "install/InstallPaths.h"
#include "patch/PatchServices.h"
#include "patch/PatchSite.h"
#include "patch/PatchView.h"
#include "text/ErrorDisplay.h"
#include "text/LeadByte.h"
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* ConfirmRemoveText = "File is always patched!\rRemove Patch?";

// What the command is asked to do. Toggle is the window's click: apply, or ask and remove. Apply
// and Remove act only in their own direction, never ask, and are meant for runs that no one
// watches: they put the source back when the compiler fails after the save, and they end in an
// outcome instead of an error.
enum class PatchIntent { Toggle, Apply, Remove };

// What the command did.
struct PatchOutcome {
    // Another program held the installation's lock for as long as the run would wait: nothing
    // was read or changed.
    bool busy = false;
    bool read = false; // the source was read, so found holds its state
    PatchState found = PatchState::Unconfirmed;
    // The rebuild that an earlier run left owed, as its record named it when the source was read
    // (none when the record was one that a command under way in this program wrote).
    std::optional<OwedRebuild> owed;
    // The source was already as asked, and the compiler ran on it only to pay an owed rebuild.
    bool rebuildOnly = false;
    bool saved = false;
    // The save answered with an error and the source could not be read again: it may hold either.
    bool saveUnknown = false;
    CompilerRun compiler; // started is false when no compiler was run or it could not start
    // The compiler's output as captured, before any mapping for the window's display.
    LineList compilerLines;
    // The source holds its bytes of before the save again.
    bool putBack = false;
    // As far as the run knows, Quillmend.owed is on the disk as it leaves it, naming this.
    std::optional<OwedRebuild> recordLeft;
    // Apply and Remove: the error that ended the command, and one that the put-back met.
    std::optional<EscapedError> error;
    std::optional<EscapedError> putBackError;
    // Errors that did not end the run: met after the compiler had ended with 0 (the change stands,
    // the record may stay), or a save that reported an error but had replaced the source.
    std::vector<EscapedError> warnings;
};

// The status texts that are not the window's own: a click that only pays an owed rebuild, a Yes
// after which another program had already taken the change out, a lock held by another program.
std::string RebuildStatusText(const std::string& fileName);
std::string AlreadyRemovedStatusText(const std::string& fileName);
// Whether a click on this source only pays the rebuild that the record owes: once, for a run that
// was cut off (nobody saw its compiler) and left the source in the state it names. After a
// compiler that failed, a click acts as written, so the change can always be taken out.
bool ClickOnlyRebuilds(const std::optional<OwedRebuild>& owed, PatchState state);
std::vector<MessagePart> BusyMessage(const std::string& sourceFile);

// What the window says at start of a rebuild that an interrupted run left owed; empty when none is
// owed. state is the source's as read now.
LineList OwedRebuildNote(const std::optional<OwedRebuild>& owed, PatchState state,
                         const std::string& fileName);

// The compiler's parameters for the source file and the folder of the unit file.
std::string CompilerParameters(const std::string& sourceFile, const std::string& unitFile);

// Toggle lets errors escape to the event dispatch, as the window's handler does. isLeadByte is the
// rule of the system's ANSI code page, in which the window shows the compiler's output.
PatchOutcome RunPatchCommand(PatchView& view, PatchServices& services, const InstallPaths& paths,
                             PatchIntent intent, LeadByteRule isLeadByte = SystemLeadByte);

// The click on Patch. Errors are not caught here: they reach the event dispatch.
void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths,
                  LeadByteRule isLeadByte = SystemLeadByte);
