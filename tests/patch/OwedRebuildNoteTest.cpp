#include "patch/PatchCommand.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What the window says at start about a rebuild that a cut-off run left owed, for each record and
// each state the source is found in.
TEST(OwedRebuildNote, SaysWhetherAClickRebuildsOrTheNextChangeDoes) {
    const std::string rebuildOnClick =
        "The unit of WinHelpViewer.pas is out of date; click Patch to rebuild it.";
    const std::string rebuildOnChange =
        "The unit of WinHelpViewer.pas is out of date; the next change rebuilds it.";
    struct {
        const char* name;
        std::optional<PatchState> owed;
        PatchState state;
        std::vector<std::string> expected;
    } cases[] = {
        {"nothing owed", std::nullopt, PatchState::Patched, {}},
        {"nothing owed, unknown source", std::nullopt, PatchState::Unconfirmed, {}},
        {"owed for the patched source", PatchState::Patched, PatchState::Patched, {rebuildOnClick}},
        {"owed for the source without the change",
         PatchState::NotPatched,
         PatchState::NotPatched,
         {rebuildOnClick}},
        {"owed patched, changed back since",
         PatchState::Patched,
         PatchState::NotPatched,
         {rebuildOnChange}},
        {"owed without the change, patched since",
         PatchState::NotPatched,
         PatchState::Patched,
         {rebuildOnChange}},
        {"owed, source of unknown shape now",
         PatchState::Patched,
         PatchState::Unconfirmed,
         {rebuildOnChange}},
        // A record naming no known state: no click can pay it by a rebuild alone.
        {"record unreadable, source of unknown shape",
         PatchState::Unconfirmed,
         PatchState::Unconfirmed,
         {rebuildOnChange}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OwedRebuildNote(c.owed, c.state, "WinHelpViewer.pas").Lines(), c.expected)
            << c.name;
}

} // namespace
