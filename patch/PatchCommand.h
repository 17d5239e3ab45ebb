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

inline constexpr const char* ConfirmRemoveText = "File is always patched!\rRemove Patch?";

// What the command is asked to do. Toggle is the window's click: apply, or ask and remove. Apply
// and Remove act only in their own direction, never ask, and are meant for runs that no one
// watches: they put the source back when the compiler fails after the save, and they end in an
// outcome instead of an error.
enum class PatchIntent { Toggle, Apply, Remove };

// What the command did.
struct PatchOutcome {
    bool read = false; // the source was read, so found holds its state
    PatchState found = PatchState::Unconfirmed;
    bool saved = false;
    CompilerRun compiler; // started is false when no compiler was run or it could not start
    // The compiler's output as captured, before any mapping for the window's display.
    LineList compilerLines;
    // The source holds its bytes of before the save again.
    bool putBack = false;
    // Apply and Remove: the error that ended the command, and one that the put-back met.
    std::optional<EscapedError> error;
    std::optional<EscapedError> putBackError;
};

// The compiler's parameters for the source file and the folder of the unit file.
std::string CompilerParameters(const std::string& sourceFile, const std::string& unitFile);

// Toggle lets errors escape to the event dispatch, as the window's handler does. isLeadByte is the
// rule of the system's ANSI code page, in which the window shows the compiler's output.
PatchOutcome RunPatchCommand(PatchView& view, PatchServices& services, const InstallPaths& paths,
                             PatchIntent intent, LeadByteRule isLeadByte = SystemLeadByte);

// The click on Patch. Errors are not caught here: they reach the event dispatch.
void BitBtn1Click(PatchView& view, PatchServices& services, const InstallPaths& paths,
                  LeadByteRule isLeadByte = SystemLeadByte);
