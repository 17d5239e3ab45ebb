#include "text/LineFormat.h"

LineList ParseLines(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < bytes.size()) {
        char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(bytes.substr(start, i - start));
            // Only CR LF is one break; LF CR is two.
            i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < bytes.size())
        lines.emplace_back(bytes.substr(start));
    return LineList(std::move(lines));
}

std::string FormatLines(const LineList& lines) {
    size_t size = 0;
    for (const std::string& line : lines.Lines())
        size += line.size() + 2;
    std::string content;
    content.reserve(size);
    for (const std::string& line : lines.Lines()) {
        content += line;
        content += "\r\n";
    }
    return content;
}
