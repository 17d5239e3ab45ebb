#include "patch/PatchSite.h"
#include "text/TextFunctions.h"
#include <string>

std::string CompactForm(const std::string& line) {
    return ReplaceAll(LowerAscii(TrimText(line)), " ", "");
}

static bool BeginsWith(const std::string& line, const std::string& lowerPattern) {
    return FindText(lowerPattern, LowerAscii(line)) == 1;
}

PatchSite LocatePatchSite(const LineList& lines) {
    PatchSite site;
    const std::string header = LowerAscii(HeaderText);
    const std::vector<std::string>& all = lines.Lines();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const std::string& line = all[static_cast<size_t>(i)];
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

    const std::string resultForm = CompactForm(all[static_cast<size_t>(site.EndLine - 1)]);
    // With the header on line 0 and the closing line on line 1 there is no else line.
    const int elseIndex = site.EndLine - 2;
    const bool elseMatches =
        elseIndex >= 0 && LowerAscii(TrimText(all[static_cast<size_t>(elseIndex)])) == ElseText;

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
