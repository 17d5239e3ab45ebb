/*
 * Both directions go through a LineList, which holds the break rules.
 */
#include "text/LineFormat.h"

LineList ParseLines(std::string_view bytes) {
    return LineList::AdoptBytes(std::string(bytes.substr(0, bytes.find('\0'))));
}

std::string FormatLines(const LineList& lines) {
    std::size_t size = 0;
    // Sizes are summed first so the second visit appends without reallocating.
    lines.VisitSavedPieces([&](std::string_view piece) { size += piece.size(); });
    std::string content;
    content.reserve(size);
    lines.VisitSavedPieces([&](std::string_view piece) { content += piece; });
    return content;
}
