#pragma once
// Where the one-line change goes in WinHelpViewer.pas, and whether it is there.

#include "text/LineList.h"

enum class PatchState { NotPatched, Patched, Unconfirmed };

struct PatchSite {
    int HeaderLine = -1; // the function's header line, -1 when not found
    int EndLine = -1;    // its closing "end;" line, -1 when not found
    PatchState State = PatchState::Unconfirmed;
    friend bool operator==(const PatchSite&, const PatchSite&) = default;
};

inline constexpr const char* HeaderText =
    "function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;";
inline constexpr const char* EndText = "end;";
inline constexpr const char* ElseText = "else";
inline constexpr const char* FalseForm = "result:=false;";
inline constexpr const char* TrueForm = "result:=true;";
inline constexpr const char* MarkerLine = "    Result := True; //Quillmend by Ostrel";
inline constexpr const char* FalseLine = "    Result := False;";

// The state in words, as the console prints it and the record of an owed rebuild holds it:
// "patched", "not patched", "unconfirmed".
const char* StateWord(PatchState state);

// Trimmed, lower-cased, every blank removed (tabs stay).
std::string CompactForm(const std::string& line);

// Reads only lines inside the list.
PatchSite LocatePatchSite(const LineList& lines);
// The result line (EndLine - 1) becomes MarkerLine; for a NotPatched site.
void ApplyPatch(LineList& lines, const PatchSite& site);
// The result line becomes FalseLine; for a Patched site, after the user's Yes.
void RemovePatch(LineList& lines, const PatchSite& site);
