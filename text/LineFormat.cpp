#include "text/LineFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Whether any of the eight bytes is a CR or an LF (the zero-byte test of each byte XORed with
// the break byte): lines are long, so most of a file is passed over eight bytes at a time.
bool HasBreakByte(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t cr = word ^ (ones * '\r');
    const std::uint64_t lf = word ^ (ones * '\n');
    return (((cr - ones) & ~cr) | ((lf - ones) & ~lf)) & highs;
}

// The position of the next CR or LF from i on, or size when there is none.
std::size_t NextBreak(const char* data, std::size_t i, std::size_t size) {
    while (i + 8 <= size) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        if (HasBreakByte(word))
            break;
        i += 8;
    }
    while (i < size && data[i] != '\r' && data[i] != '\n')
        ++i;
    return i;
}

} // namespace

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
    for (std::size_t i = NextBreak(data, 0, size); i < size; i = NextBreak(data, i, size)) {
        if (packable)
            starts.push_back(static_cast<std::uint32_t>(start));
        else
            lines.emplace_back(data + start, i - start);
        // Only CR LF is one break; LF CR is two.
        i += (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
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

void LineList::SavedPieces(const std::function<void(std::string_view)>& sink) const {
    if (!packed_) {
        for (const std::string& line : lines_) {
            sink(line);
            sink("\r\n");
        }
        return;
    }
    std::vector<int> replacedIndexes;
    for (const auto& replaced : replaced_)
        replacedIndexes.push_back(replaced.first);
    std::sort(replacedIndexes.begin(), replacedIndexes.end());
    auto nextReplaced = replacedIndexes.begin();

    const std::string_view block = bytes_;
    // The run [runStart, runEnd) of the block that is already in its saved form; each line either
    // extends it or ends it, so it always reaches up to the start of the next line.
    std::size_t runStart = 0;
    std::size_t runEnd = 0;
    auto endRun = [&] {
        if (runEnd > runStart)
            sink(block.substr(runStart, runEnd - runStart));
    };
    const std::size_t count = starts_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t limit = i + 1 < count ? starts_[i + 1] : block.size();
        const bool replaced =
            nextReplaced != replacedIndexes.end() && static_cast<std::size_t>(*nextReplaced) == i;
        // A line holds no CR or LF, so two last bytes CR LF are its own break, already as saved.
        if (!replaced && limit - starts_[i] >= 2 && block[limit - 2] == '\r' &&
            block[limit - 1] == '\n') {
            runEnd = limit;
            continue;
        }
        endRun();
        runStart = runEnd = limit;
        if (replaced) {
            sink(LineView(static_cast<int>(i)));
            ++nextReplaced;
        } else {
            sink(PackedLine(i));
        }
        sink("\r\n");
    }
    endRun();
}

std::string FormatLines(const LineList& lines) {
    std::size_t size = 0;
    lines.SavedPieces([&](std::string_view piece) { size += piece.size(); });
    std::string content;
    content.reserve(size);
    lines.SavedPieces([&](std::string_view piece) { content += piece; });
    return content;
}
