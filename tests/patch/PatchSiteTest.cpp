#include "patch/PatchSite.h"
#include "fixtures/Fixtures.h"
#include "support/SameBytes.h"
#include "text/LineFormat.h"
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

const char* StateName(PatchState s);

} // namespace

// So that a failed comparison names the lines and the state.
void PrintTo(const PatchSite& site, std::ostream* os) {
    *os << "{" << site.HeaderLine << ", " << site.EndLine << ", " << StateName(site.State) << "}";
}

namespace {

const char* StateName(PatchState s) {
    switch (s) {
    case PatchState::NotPatched:
        return "NotPatched";
    case PatchState::Patched:
        return "Patched";
    case PatchState::Unconfirmed:
        return "Unconfirmed";
    }
    return "?";
}

const std::string H = "function TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;";

struct LocateCase {
    const char* name;
    std::vector<std::string> lines;
    int header, end;
    PatchState state;
};

const LocateCase locateCases[] = {
    {"unchanged",
     {"x", H, "begin", "  else", "    Result := False;", "end;"},
     1,
     5,
     PatchState::NotPatched},
    {"empty list", {}, -1, -1, PatchState::Unconfirmed},
    {"no header",
     {"begin", "  else", "    Result := False;", "end;"},
     -1,
     -1,
     PatchState::Unconfirmed},
    {"header on the last line", {"x", H}, 1, -1, PatchState::Unconfirmed},
    {"header in capitals with a comment after it",
     {"FUNCTION TWINHELPVIEWER.UNDERSTANDSTOPIC(CONST TOPIC: STRING): BOOLEAN; // x", "else",
      "Result:=False;", "end;"},
     0,
     3,
     PatchState::NotPatched},
    {"header indented by a blank",
     {" " + H, "else", "Result := False;", "end;"},
     -1,
     -1,
     PatchState::Unconfirmed},
    {"header indented by a tab",
     {"\t" + H, "else", "Result := False;", "end;"},
     -1,
     -1,
     PatchState::Unconfirmed},
    {"header with two blanks between words",
     {"function  TWinHelpViewer.UnderstandsTopic(const Topic: String): Boolean;", "else",
      "Result := False;", "end;"},
     -1,
     -1,
     PatchState::Unconfirmed},
    {"second header does not restart the scan",
     {H, "begin", H, "  else", "    Result := False;", "end;"},
     0,
     5,
     PatchState::NotPatched},
    {"indented end; passed over",
     {H, "begin", "  begin", "  end;", "\tend;", "  else", "    Result := False;", "END; // done"},
     0,
     7,
     PatchState::NotPatched},
    {"end without semicolon is no closing line",
     {H, "begin", "  else", "    Result := False;", "end // x", "end;"},
     0,
     5,
     PatchState::Unconfirmed},
    {"no closing line",
     {H, "begin", "  else", "    Result := False;"},
     0,
     -1,
     PatchState::Unconfirmed},
    {"else indented by tabs in capitals",
     {H, "\t\tELSE", "Result := False;", "end;"},
     0,
     3,
     PatchState::NotPatched},
    {"else with a word before it",
     {H, "end else", "Result := False;", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
    {"else with a comment after it",
     {H, "else // x", "Result := False;", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
    {"result without blanks", {H, "else", "result:=false;", "end;"}, 0, 3, PatchState::NotPatched},
    {"result with blanks everywhere",
     {H, "else", "  Result  :=  False  ;  ", "end;"},
     0,
     3,
     PatchState::NotPatched},
    {"result in capitals", {H, "else", "RESULT := FALSE;", "end;"}, 0, 3, PatchState::NotPatched},
    {"false result with a comment",
     {H, "else", "Result := False; // x", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
    {"tab inside the false result",
     {H, "else", "Result\t:= False;", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
    {"true result alone", {H, "else", "Result := True;", "end;"}, 0, 3, PatchState::Patched},
    {"marker line under any else line",
     {H, "begin", "    Result := True; //Quillmend by Ostrel", "end;"},
     0,
     3,
     PatchState::Patched},
    {"true result with text after it",
     {H, "else", "result:=TRUE;if x then", "end;"},
     0,
     3,
     PatchState::Patched},
    {"true result without semicolon",
     {H, "else", "Result := True", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
    {"closing line right after header on line 0", {H, "end;"}, 0, 1, PatchState::Unconfirmed},
    {"closing line right after header further down",
     {"x", H, "end;"},
     1,
     2,
     PatchState::Unconfirmed},
    {"byte 0xC4 is not folded",
     {H, "else", "Result := Fals\xC4;", "end;"},
     0,
     3,
     PatchState::Unconfirmed},
};

TEST(PatchSite, LocatesAndClassifies) {
    for (const LocateCase& c : locateCases) {
        const PatchSite site = LocatePatchSite(LineList(c.lines));
        EXPECT_EQ(site.HeaderLine, c.header) << c.name;
        EXPECT_EQ(site.EndLine, c.end) << c.name;
        EXPECT_STREQ(StateName(site.State), StateName(c.state)) << c.name;
    }
}

TEST(PatchSite, CompactFormKeepsTabsAndDropsBlanks) {
    EXPECT_EQ(CompactForm("    Result := False;"), "result:=false;");
    EXPECT_EQ(CompactForm(" \tResult\t:= X ; "), "result\t:=x;");
    EXPECT_EQ(CompactForm(MarkerLine), "result:=true;//quillmendbyostrel");
}

LineList LoadSample() {
    std::ifstream in(QUILLMEND_SAMPLE_UNIT, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << QUILLMEND_SAMPLE_UNIT;
    return ParseLines(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(PatchSite, ApplyThenRemoveOnTheSampleUnitGivesTheFormsCheckedIn) {
    LineList lines = LoadSample();
    // The header is line 40 of the sample and its closing "end;" line 51, counted from 1.
    const PatchSite site = LocatePatchSite(lines);
    EXPECT_EQ(site, (PatchSite{39, 50, PatchState::NotPatched}));

    ApplyPatch(lines, site);
    EXPECT_TRUE(SameBytes(FormatLines(lines), FixtureBytes("WinHelpViewer.patched.pas")));
    EXPECT_EQ(LocatePatchSite(lines), (PatchSite{39, 50, PatchState::Patched}));

    RemovePatch(lines, site);
    EXPECT_TRUE(SameBytes(FormatLines(lines), FixtureBytes("WinHelpViewer.removed.pas")));
    EXPECT_EQ(LocatePatchSite(lines), site);
}

TEST(PatchSite, RemoveUnderAnOddElseLineLeavesItUnconfirmed) {
    LineList lines({H, "begin", "    Result := True; //Quillmend by Ostrel", "end;"});
    const PatchSite site = LocatePatchSite(lines);
    ASSERT_EQ(site.State, PatchState::Patched);
    RemovePatch(lines, site);
    EXPECT_EQ(LocatePatchSite(lines).State, PatchState::Unconfirmed);
}

} // namespace
