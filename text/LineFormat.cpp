#include "text/LineFormat.h"

#include <limits>

void LineList::AdoptBytes(std::string bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        bytes.resize(nul);
        // A file that is mostly NUL bytes must not keep its whole size in memory.
        if (bytes.size() < bytes.capacity() / 2)
            bytes.shrink_to_fit();
    }

    // Offsets in a block of more than 4 GB would not fit: such a list (only ever made by a 64-bit
    // build) gets one string per line at once.
    const bool packable = bytes.size() <= std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> starts;
    std::vector<std::string> lines;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < size) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        if (packable)
            starts.push_back(static_cast<std::uint32_t>(start));
        else
            lines.emplace_back(data + start, i - start);
        // Only CR LF is one break; LF CR is two.
        i += (c == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < size) {
        if (packable)
            starts.push_back(static_cast<std::uint32_t>(start));
        else
            lines.emplace_back(data + start, size - start);
    }

    *this = LineList(std::move(lines));
    if (packable) {
        packed_ = true;
        bytes_ = std::move(bytes);
        starts_ = std::move(starts);
    }
}

LineList ParseLines(std::string_view bytes) {
    LineList lines;
    lines.AdoptBytes(std::string(bytes.substr(0, bytes.find('\0'))));
    return lines;
}

std::string FormatLines(const LineList& lines) {
    const int count = lines.LineCount();
    std::size_t size = 0;
    for (int i = 0; i < count; ++i)
        size += lines.LineView(i).size() + 2;
    std::string content;
    content.reserve(size);
    for (int i = 0; i < count; ++i) {
        content += lines.LineView(i);
        content += "\r\n";
    }
    return content;
}
