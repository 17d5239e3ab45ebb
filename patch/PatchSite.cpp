#include "patch/PatchSite.h"
#include "text/TextFunctions.h"
#include <string>
#include <string_view>

std::string CompactForm(const std::string& line) {
    return ReplaceAll(LowerAscii(TrimText(line)), " ", "");
}

// The same answer as FindText(lowerPattern, LowerAscii(line)) == 1, without a lowered copy of
// every line of a large file.
static bool BeginsWith(std::string_view line, std::string_view lowerPattern) {
    if (lowerPattern.empty() || line.size() < lowerPattern.size())
        return false;
    for (size_t i = 0; i < lowerPattern.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
        if (c != lowerPattern[i])
            return false;
    }
    return true;
}

PatchSite LocatePatchSite(const LineList& lines) {
    PatchSite site;
    const std::string header = LowerAscii(HeaderText);
    // Views, not Lines(): a list read from a large file would otherwise be copied line by line.
    const int count = lines.LineCount();
    for (int i = 0; i < count; ++i) {
        const std::string_view line = lines.LineView(i);
        if (site.HeaderLine == -1) {
            if (BeginsWith(line, header))
                site.HeaderLine = i;
        } else if (BeginsWith(line, EndText)) {
            site.EndLine = i;
            break;
        }
    }
    if (site.HeaderLine == -1 || site.EndLine == -1)
        return site;

    const std::string resultForm = CompactForm(lines.LineAt(site.EndLine - 1));
    // With the header on line 0 and the closing line on line 1 there is no else line.
    const int elseIndex = site.EndLine - 2;
    const bool elseMatches =
        elseIndex >= 0 && LowerAscii(TrimText(lines.LineAt(elseIndex))) == ElseText;

    if (elseMatches && resultForm == FalseForm)
        site.State = PatchState::NotPatched;
    else if (SubText(resultForm, 1, 13) == TrueForm)
        site.State = PatchState::Patched;
    return site;
}

void ApplyPatch(LineList& lines, const PatchSite& site) {
    lines.SetLine(site.EndLine - 1, MarkerLine);
}

void RemovePatch(LineList& lines, const PatchSite& site) {
    lines.SetLine(site.EndLine - 1, FalseLine);
}

const char* StateWord(PatchState state) {
    switch (state) {
    case PatchState::Patched:
        return "patched";
    case PatchState::NotPatched:
        return "not patched";
    case PatchState::Unconfirmed:
        break;
    }
    return "unconfirmed";
}
