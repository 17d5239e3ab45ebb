#include "rebuild/CapturedOutput.h"

#include "text/TextFunctions.h"

std::string CapturedCommandLine(const std::string& programPath, const std::string& parameters) {
    return "\"" + programPath + "\" " + parameters;
}

void DropLeadingBlankLines(LineList& lines) {
    int blank = 0;
    while (blank < lines.LineCount() && TrimText(lines.LineAt(blank)).empty())
        ++blank;
    // Erased in one step rather than line by line: a child that prints many blank lines would
    // otherwise cost a move of the whole list per line.
    lines.DeleteLines(0, blank);
}
