#include "text/LineList.h"
#include "text/Errors.h"

int LineList::LineCount() const {
    return static_cast<int>(packed_ ? starts_.size() : lines_.size());
}

void LineList::CheckIndex(int index) const {
    if (index < 0 || index >= LineCount())
        throw EStringListError(index);
}

std::string_view LineList::PackedLine(std::size_t index) const {
    const std::size_t start = starts_[index];
    std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : bytes_.size();
    // A line holds no CR or LF, so what it ends with is its own break: CR LF, CR or LF, or none
    // for a last line without one.
    if (end > start && bytes_[end - 1] == '\n')
        --end;
    if (end > start && bytes_[end - 1] == '\r')
        --end;
    return std::string_view(bytes_).substr(start, end - start);
}

std::string_view LineList::LineView(int index) const {
    CheckIndex(index);
    if (!packed_)
        return lines_[static_cast<std::size_t>(index)];
    for (const auto& [replacedIndex, text] : replaced_)
        if (replacedIndex == index)
            return text;
    return PackedLine(static_cast<std::size_t>(index));
}

std::string LineList::LineAt(int index) const {
    return std::string(LineView(index));
}

void LineList::Unpack() const {
    if (!packed_)
        return;
    std::vector<std::string> lines;
    lines.reserve(starts_.size());
    for (std::size_t i = 0; i < starts_.size(); ++i)
        lines.emplace_back(PackedLine(i));
    for (auto& [index, text] : replaced_)
        lines[static_cast<std::size_t>(index)] = std::move(text);
    lines_ = std::move(lines);
    packed_ = false;
    std::string().swap(bytes_);
    std::vector<std::uint32_t>().swap(starts_);
    std::vector<std::pair<int, std::string>>().swap(replaced_);
}

void LineList::SetLine(int index, const std::string& text) {
    CheckIndex(index);
    if (packed_) {
        for (auto& [replacedIndex, replacedText] : replaced_) {
            if (replacedIndex == index) {
                replacedText = text;
                return;
            }
        }
        if (replaced_.size() < MostReplacedWhilePacked) {
            replaced_.emplace_back(index, text);
            return;
        }
        Unpack();
    }
    lines_[static_cast<std::size_t>(index)] = text;
}

void LineList::DeleteLine(int index) {
    CheckIndex(index);
    Unpack();
    lines_.erase(lines_.begin() + index);
}

void LineList::ClearLines() {
    *this = LineList();
}

void LineList::AppendLines(const LineList& other) {
    if (LineCount() == 0) {
        // Also right when other is this list: there is nothing to repeat.
        *this = LineList(other);
        return;
    }
    // Copy first: the other list may be this one.
    std::vector<std::string> copy;
    copy.reserve(static_cast<std::size_t>(other.LineCount()));
    for (int i = 0; i < other.LineCount(); ++i)
        copy.emplace_back(other.LineView(i));
    Unpack();
    lines_.insert(lines_.end(), std::make_move_iterator(copy.begin()),
                  std::make_move_iterator(copy.end()));
}

void LineList::AppendLine(std::string text) {
    Unpack();
    lines_.push_back(std::move(text));
}

const std::vector<std::string>& LineList::Lines() const {
    Unpack();
    return lines_;
}

std::vector<std::string>& LineList::MutableLines() {
    Unpack();
    return lines_;
}

bool operator==(const LineList& a, const LineList& b) {
    if (a.LineCount() != b.LineCount())
        return false;
    for (int i = 0; i < a.LineCount(); ++i)
        if (a.LineView(i) != b.LineView(i))
            return false;
    return true;
}
