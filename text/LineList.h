#pragma once
// An ordered list of 8-bit text lines, indexed from 0, owning copies of its lines.

#include <string>
#include <vector>

class LineList {
  public:
    LineList() = default;
    explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    int LineCount() const { return static_cast<int>(lines_.size()); }
    // These three raise EStringListError for an index outside 0 .. LineCount() - 1.
    std::string LineAt(int index) const;
    void SetLine(int index, const std::string& text);
    void DeleteLine(int index);
    void ClearLines() { lines_.clear(); }
    void AppendLines(const LineList& other);
    void AppendLine(std::string text) { lines_.push_back(std::move(text)); }

    const std::vector<std::string>& Lines() const { return lines_; }
    std::vector<std::string>& MutableLines() { return lines_; }

    friend bool operator==(const LineList&, const LineList&) = default;

  private:
    void CheckIndex(int index) const;
    std::vector<std::string> lines_;
};
