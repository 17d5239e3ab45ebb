#include "patch/PatchCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the window says at start about a rebuild that a cut-off run or a failed compiler left owed,
// for each record and each state the source is found in. Only a cut-off run's record for the state
// the source holds makes the click a rebuild alone.
TEST(OwedRebuildNote, SaysWhetherAClickRebuildsOrTheNextChangeDoes) {
    const std::string rebuildOnClick =
        "The unit of WinHelpViewer.pas is out of date; click Patch to rebuild it.";
    const std::string rebuildOnChange =
        "The unit of WinHelpViewer.pas is out of date; the next change rebuilds it.";
    struct {
        const char* name;
        std::optional<PatchState> owed;
        PatchState state;
        OwedBecause because;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing owed", std::nullopt, PatchState::Patched, OwedBecause::CutOff, {}},
        {"nothing owed, unknown source",
         std::nullopt,
         PatchState::Unconfirmed,
         OwedBecause::CutOff,
         {}},
        {"owed for the patched source",
         PatchState::Patched,
         PatchState::Patched,
         OwedBecause::CutOff,
         {rebuildOnClick}},
        {"a failed compiler's, for the patched source",
         PatchState::Patched,
         PatchState::Patched,
         OwedBecause::CompilerFailed,
         {rebuildOnChange}},
        {"a failed compiler's, for the source without the change",
         PatchState::NotPatched,
         PatchState::NotPatched,
         OwedBecause::CompilerFailed,
         {rebuildOnChange}},
        {"owed for the source without the change",
         PatchState::NotPatched,
         PatchState::NotPatched,
         OwedBecause::CutOff,
         {rebuildOnClick}},
        {"owed patched, changed back since",
         PatchState::Patched,
         PatchState::NotPatched,
         OwedBecause::CutOff,
         {rebuildOnChange}},
        {"owed without the change, patched since",
         PatchState::NotPatched,
         PatchState::Patched,
         OwedBecause::CutOff,
         {rebuildOnChange}},
        {"owed, source of unknown shape now",
         PatchState::Patched,
         PatchState::Unconfirmed,
         OwedBecause::CutOff,
         {rebuildOnChange}},
        // A record naming no known state: no click can pay it by a rebuild alone.
        {"record unreadable, source of unknown shape",
         PatchState::Unconfirmed,
         PatchState::Unconfirmed,
         OwedBecause::CutOff,
         {rebuildOnChange}},
    };
    for (const auto& c : cases) {
        std::optional<OwedRebuild> owed;
        if (c.owed)
            owed = OwedRebuild{*c.owed, c.because};
        EXPECT_EQ(OwedRebuildNote(owed, c.state, "WinHelpViewer.pas").Lines(), c.expected)
            << c.name;
    }
}

} // namespace
