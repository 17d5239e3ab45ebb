#include "text/LineList.h"
#include "text/Errors.h"

void LineList::CheckIndex(int index) const {
    if (index < 0 || index >= LineCount())
        throw EStringListError(index);
}

std::string LineList::LineAt(int index) const {
    CheckIndex(index);
    return lines_[static_cast<size_t>(index)];
}

void LineList::SetLine(int index, const std::string& text) {
    CheckIndex(index);
    lines_[static_cast<size_t>(index)] = text;
}

void LineList::DeleteLine(int index) {
    CheckIndex(index);
    lines_.erase(lines_.begin() + index);
}

void LineList::AppendLines(const LineList& other) {
    // Copy first: the other list may be this one.
    std::vector<std::string> copy = other.lines_;
    lines_.insert(lines_.end(), std::make_move_iterator(copy.begin()),
                  std::make_move_iterator(copy.end()));
}
