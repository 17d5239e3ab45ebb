// The record of an owed rebuild as bytes, and what status makes of every pair of source and
// record: the answers written by hand from what each record means.

#include "patch/OwedRebuild.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr PatchState P = PatchState::Patched;
constexpr PatchState N = PatchState::NotPatched;
constexpr PatchState U = PatchState::Unconfirmed;
constexpr OwedBecause CutOff = OwedBecause::CutOff;
constexpr OwedBecause Failed = OwedBecause::CompilerFailed;

TEST(OwedRecord, RecordBytes) {
    struct {
        const char* bytes;
        OwedRebuild record;
        bool written; // the bytes are what this version writes for the record
    } cases[] = {
        {"patched\r\nunit: not patched\r\n", {P, CutOff, N}, true},
        {"not patched\r\nunit: patched\r\n", {N, CutOff, P}, true},
        {"patched\r\ncompiler failed\r\nunit: patched\r\n", {P, Failed, P}, true},
        {"not patched\r\ncompiler failed\r\nunit: not patched\r\n", {N, Failed, N}, true},
        // Earlier versions' records, read as they meant them.
        {"patched\r\n", {P, CutOff, U}, true},
        {"not patched\r\ncompiler failed\r\n", {N, Failed, U}, true},
        // What is not a whole line, or not a known word, tells nothing.
        {"patched", {U, CutOff, U}, false},
        {"", {U, CutOff, U}, false},
        {"patched\r\nunit: maybe\r\n", {P, CutOff, U}, false},
        {"patched\r\nunit: patched", {P, CutOff, U}, false},
        {"Patched\r\n", {U, CutOff, U}, false},
        {"patched\r\n\r\nunit: patched\r\n", {P, CutOff, U}, false},
        {"patched\r\nunit: patched\r\ncompiler failed\r\n", {P, CutOff, P}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseOwedRebuild(c.bytes), c.record) << c.bytes;
        if (c.written) {
            EXPECT_EQ(OwedRebuildText(c.record), c.bytes);
        }
    }
}

// Every pair of source and record: in effect (status 0), not (1), or not to be told (4).
TEST(OwedRecord, StatusTable) {
    struct {
        const char* meaning;
        PatchState source;
        std::optional<OwedRebuild> record;
        std::optional<bool> inEffect;
    } cases[] = {
        {"patched, built", P, std::nullopt, true},
        {"not patched, built", N, std::nullopt, false},
        {"an apply cut off after its save", P, OwedRebuild{P, CutOff, N}, false},
        {"an apply cut off before its save", N, OwedRebuild{P, CutOff, N}, false},
        {"a remove cut off after its save", N, OwedRebuild{N, CutOff, P}, true},
        {"a remove cut off before its save", P, OwedRebuild{N, CutOff, P}, true},
        {"an apply put back after its compiler failed", N, OwedRebuild{N, Failed, N}, false},
        {"a remove put back after its compiler failed", P, OwedRebuild{P, Failed, P}, true},
        {"the window's click, its compiler failed", P, OwedRebuild{P, Failed, N}, false},
        {"the window's Yes, its compiler failed", N, OwedRebuild{N, Failed, P}, true},
        {"an earlier version's cut-off apply", P, OwedRebuild{P, CutOff, U}, false},
        {"an earlier version's cut-off remove", N, OwedRebuild{N, CutOff, U}, true},
        {"an earlier version's apply put back", N, OwedRebuild{N, Failed, U}, false},
        {"an earlier version's remove put back", P, OwedRebuild{P, Failed, U}, true},
        {"a record naming no state", P, OwedRebuild{U, CutOff, U}, std::nullopt},
        {"a record naming no state, but the unit", N, OwedRebuild{U, CutOff, P}, true},
        {"unconfirmed", U, std::nullopt, std::nullopt},
        {"unconfirmed, a record", U, OwedRebuild{P, CutOff, N}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangeInEffect(c.source, c.record), c.inEffect) << c.meaning;
}

} // namespace
