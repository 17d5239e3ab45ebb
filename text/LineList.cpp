// How a LineList holds its lines.
//
// A file of 100 MB held as one string per line would cost twice its size again in string headers
// and heap blocks (4.7 million lines of about 22 bytes), so a list keeps its lines in one form:
//
// - block_: the lines' bytes one after another, each line followed by its break. A list made from
//   bytes keeps them as they were read (cut at the first NUL), so its breaks are CR LF, a lone CR
//   or a lone LF, and its last line may have none. Every line added later goes in followed by
//   CR LF.
// - starts_: where each line starts in the block. A line ends where the next one starts (the last
//   one at the end of the block), less one break: CR LF when the line's bytes end in it, else one
//   CR or LF, else nothing. A line read from a file holds no CR or LF, and a line added later is
//   always followed by CR LF, so that one rule gives back every line exactly, even one that holds
//   a CR or an LF of its own.
// - wraps_: starts are kept in 32 bits, a quarter of the list's cost beside a 64-bit offset. A
//   block of more than 4 GB (a 64-bit build only) carries the rest: wraps_[k] is the first line
//   that starts at or beyond (k + 1) * OffsetSpan, so the number of entries up to a line is the
//   high part of its start. It stays empty below 4 GB.
// - replaced_: the lines given a new text by SetLine since they went into the block. A patch
//   changes one line, so the block is not moved for it; the line's old bytes stay in the block
//   unread. Once they grow to a quarter of the list, all lines are written into a new block.
//
// A run of lines whose block bytes already end in CR LF is in its saved form, and is saved
// straight from the block. The split of read bytes lives here too, since it makes the starts.

#include "text/LineList.h"
#include "text/Errors.h"

#include <algorithm>
#include <cstring>

// The tests build this file a second time with a span of a few bytes, so that small lists cross
// it and the wrap of the starts is tried without a block of 4 GB.
#ifndef QUILLMEND_LINE_OFFSET_SPAN
#define QUILLMEND_LINE_OFFSET_SPAN 4294967296ull
#endif

namespace {

constexpr std::uint64_t OffsetSpan = QUILLMEND_LINE_OFFSET_SPAN;
static_assert(OffsetSpan > 2 && OffsetSpan <= 4294967296ull &&
                  (OffsetSpan & (OffsetSpan - 1)) == 0,
              "a start's low part must fit its 32 bits");

// SetLine writes into the block anew once the replaced lines are more than this and more than a
// quarter of the list: a few stay beside the block, many would cost a lookup on every line.
constexpr std::size_t FewestReplacedToFold = 16;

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

// A start from its low 32 bits and the number of wraps before its line.
std::size_t FullStart(std::uint32_t low, std::ptrdiff_t wraps) {
    return static_cast<std::size_t>(low + OffsetSpan * static_cast<std::uint64_t>(wraps));
}

// Records the wraps between the last one recorded and the start of the line at index.
void AddWraps(std::vector<std::size_t>& wraps, std::size_t index, std::size_t start) {
    while (start / OffsetSpan > wraps.size())
        wraps.push_back(index);
}

} // namespace

LineList::LineList(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 2;
    block_.reserve(size);
    starts_.reserve(lines.size());
    for (const std::string& line : lines)
        PushLine(line);
}

LineList LineList::AdoptBytes(std::string bytes) {
    const std::size_t nul = bytes.find('\0');
    if (nul != std::string::npos) {
        bytes.resize(nul);
        // A file that is mostly NUL bytes must not keep its whole size in memory.
        if (bytes.size() < bytes.capacity() / 2)
            bytes.shrink_to_fit();
    }
    // Kept in locals while the split runs, so that the test for the next wrap stays in a register.
    std::vector<std::uint32_t> starts;
    std::vector<std::size_t> wraps;
    std::uint64_t nextWrap = OffsetSpan;
    const char* const data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t start = 0;
    for (std::size_t i = NextBreak(data, 0, size); i < size; i = NextBreak(data, i, size)) {
        if (start >= nextWrap) [[unlikely]] {
            AddWraps(wraps, starts.size(), start);
            nextWrap = OffsetSpan * (wraps.size() + 1);
        }
        starts.push_back(static_cast<std::uint32_t>(start % OffsetSpan));
        // Only CR LF is one break; LF CR is two.
        i += (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < size) {
        AddWraps(wraps, starts.size(), start);
        starts.push_back(static_cast<std::uint32_t>(start % OffsetSpan));
    }

    LineList list;
    list.block_ = std::move(bytes);
    list.starts_ = std::move(starts);
    list.wraps_ = std::move(wraps);
    return list;
}

int LineList::LineCount() const {
    return static_cast<int>(starts_.size());
}

void LineList::CheckIndex(int index) const {
    if (index < 0 || index >= LineCount())
        throw EStringListError(index);
}

std::size_t LineList::StartOf(std::size_t index) const {
    if (wraps_.empty())
        return starts_[index];
    return FullStart(starts_[index],
                     std::upper_bound(wraps_.begin(), wraps_.end(), index) - wraps_.begin());
}

void LineList::PushStart(std::size_t offset) {
    AddWraps(wraps_, starts_.size(), offset);
    starts_.push_back(static_cast<std::uint32_t>(offset % OffsetSpan));
}

std::string_view LineList::BlockLine(std::size_t index) const {
    const bool last = index + 1 == starts_.size();
    std::size_t start;
    std::size_t end;
    if (wraps_.empty()) {
        start = starts_[index];
        end = last ? block_.size() : starts_[index + 1];
    } else {
        start = StartOf(index);
        end = last ? block_.size() : StartOf(index + 1);
    }
    // One break off the end: CR LF, or one CR or LF. Taking the LF and then a CR is the same.
    if (end > start && block_[end - 1] == '\n')
        --end;
    if (end > start && block_[end - 1] == '\r')
        --end;
    return std::string_view(block_).substr(start, end - start);
}

std::string_view LineList::LineView(int index) const {
    CheckIndex(index);
    if (!replaced_.empty()) {
        const auto found = replaced_.find(index);
        if (found != replaced_.end())
            return found->second;
    }
    return BlockLine(static_cast<std::size_t>(index));
}

std::string LineList::LineAt(int index) const {
    return std::string(LineView(index));
}

void LineList::PushLine(std::string_view text) {
    // A last line read without a break needs none now: its end is the new line's start, and its
    // bytes cannot end in a CR or LF that would be taken for one.
    PushStart(block_.size());
    block_ += text;
    block_ += "\r\n";
}

void LineList::Fold() {
    LineList folded;
    std::size_t size = block_.size();
    for (const auto& replaced : replaced_)
        size += replaced.second.size() + 2;
    folded.block_.reserve(size);
    folded.starts_.reserve(starts_.size());
    for (int i = 0; i < LineCount(); ++i)
        folded.PushLine(LineView(i));
    *this = std::move(folded);
}

void LineList::SetLine(int index, const std::string& text) {
    CheckIndex(index);
    replaced_.insert_or_assign(index, text);
    if (replaced_.size() > FewestReplacedToFold && replaced_.size() > starts_.size() / 4)
        Fold();
}

void LineList::DeleteLine(int index) {
    DeleteLines(index, 1);
}

void LineList::DeleteLines(int index, int count) {
    if (count <= 0)
        return;
    CheckIndex(index);
    if (count > LineCount() - index)
        throw EStringListError(LineCount());

    const std::size_t first = static_cast<std::size_t>(index);
    const std::size_t after = first + static_cast<std::size_t>(count);
    const std::size_t from = StartOf(first);
    const std::size_t to = after < starts_.size() ? StartOf(after) : block_.size();
    const std::size_t removed = to - from;

    // The lines behind the run move forward by the bytes removed; their starts are made again
    // from the full offsets, since the move can take a start back across a wrap. Each is read
    // before anything is written at its place.
    const std::vector<std::size_t> oldWraps = wraps_;
    wraps_.erase(std::lower_bound(wraps_.begin(), wraps_.end(), first), wraps_.end());
    std::size_t target = first;
    for (std::size_t line = after; line < starts_.size(); ++line, ++target) {
        const std::size_t moved =
            FullStart(starts_[line],
                      std::upper_bound(oldWraps.begin(), oldWraps.end(), line) - oldWraps.begin()) -
            removed;
        AddWraps(wraps_, target, moved);
        starts_[target] = static_cast<std::uint32_t>(moved % OffsetSpan);
    }
    starts_.resize(target);
    block_.erase(from, removed);

    std::map<int, std::string> kept;
    for (auto& [line, text] : replaced_) {
        if (line < index)
            kept.emplace_hint(kept.end(), line, std::move(text));
        else if (line >= index + count)
            kept.emplace_hint(kept.end(), line - count, std::move(text));
    }
    replaced_ = std::move(kept);
}

void LineList::ClearLines() {
    *this = LineList();
}

void LineList::AppendLines(const LineList& other) {
    if (&other == this) {
        const LineList copy = other;
        AppendLines(copy);
        return;
    }
    if (starts_.empty()) {
        *this = other;
        return;
    }
    std::size_t size = block_.size() + other.block_.size() + 2;
    for (const auto& replaced : other.replaced_)
        size += replaced.second.size() + 2;
    block_.reserve(size);
    starts_.reserve(starts_.size() + other.starts_.size());
    for (int i = 0; i < other.LineCount(); ++i)
        PushLine(other.LineView(i));
}

void LineList::AppendLine(std::string_view text) {
    // Also right for a view of one of this list's own lines: a string appends from its own bytes
    // before it lets them go.
    PushLine(text);
}

std::vector<std::string> LineList::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(starts_.size());
    for (int i = 0; i < LineCount(); ++i)
        lines.emplace_back(LineView(i));
    return lines;
}

void LineList::VisitSavedPieces(const std::function<void(std::string_view)>& sink) const {
    const std::string_view block = block_;
    const std::size_t count = starts_.size();
    auto nextReplaced = replaced_.begin();
    auto replacedAt = [&] {
        return nextReplaced != replaced_.end() ? static_cast<std::size_t>(nextReplaced->first)
                                               : count;
    };
    std::size_t nextReplacedIndex = replacedAt();
    // The run [runStart, runEnd) of the block that is already in its saved form; each line either
    // extends it or ends it, so it always reaches up to the start of the next line.
    std::size_t runStart = 0;
    std::size_t runEnd = 0;
    std::size_t start = 0;
    const bool wrapped = !wraps_.empty();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t limit = i + 1 == count ? block.size()
                                  : wrapped      ? StartOf(i + 1)
                                                 : starts_[i + 1];
        if (i != nextReplacedIndex && limit - start >= 2 && block[limit - 2] == '\r' &&
            block[limit - 1] == '\n') {
            runEnd = limit;
        } else {
            if (runEnd > runStart)
                sink(block.substr(runStart, runEnd - runStart));
            runStart = runEnd = limit;
            if (i == nextReplacedIndex) {
                sink(nextReplaced->second);
                ++nextReplaced;
                nextReplacedIndex = replacedAt();
            } else {
                sink(BlockLine(i));
            }
            sink("\r\n");
        }
        start = limit;
    }
    if (runEnd > runStart)
        sink(block.substr(runStart, runEnd - runStart));
}

bool LineList::operator==(const LineList& other) const {
    if (LineCount() != other.LineCount())
        return false;
    for (int i = 0; i < LineCount(); ++i)
        if (LineView(i) != other.LineView(i))
            return false;
    return true;
}
