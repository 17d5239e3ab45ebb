#include "rebuild/CapturedOutput.h"

#include "text/TextFunctions.h"

std::string CapturedCommandLine(const std::string& programPath, const std::string& parameters) {
    return "\"" + programPath + "\" " + parameters;
}

void DropLeadingBlankLines(LineList& lines) {
    // Erased in one step rather than line by line: a child that prints many blank lines would
    // otherwise cost a move of the whole list per line.
    std::vector<std::string>& all = lines.MutableLines();
    auto firstKept = all.begin();
    while (firstKept != all.end() && TrimText(*firstKept).empty())
        ++firstKept;
    all.erase(all.begin(), firstKept);
}
