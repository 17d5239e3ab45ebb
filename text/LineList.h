#pragma once
// An ordered list of 8-bit text lines, indexed from 0, owning copies of its lines. How the list
// holds them is told at the top of LineList.cpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class LineList {
  public:
    LineList() = default;
    explicit LineList(const std::vector<std::string>& lines);

    // The list of the lines in these bytes by the load rules: cut at the first NUL byte, split at
    // CR LF, a lone CR or a lone LF (LF CR is two breaks), no empty line after a final break. The
    // bytes are taken over as the list's own, without a copy.
    static LineList AdoptBytes(std::string bytes);

    int LineCount() const;
    // These raise EStringListError for an index outside 0 .. LineCount() - 1.
    std::string LineAt(int index) const;
    // The line without a copy, valid until the list next changes.
    std::string_view LineView(int index) const;
    void SetLine(int index, const std::string& text);
    void DeleteLine(int index);
    // Removes count lines from index on in one step. A run reaching past the last line raises
    // EStringListError with the first index outside the list; count 0 removes nothing.
    void DeleteLines(int index, int count);
    void ClearLines();
    void AppendLines(const LineList& other);
    void AppendLine(std::string_view text);

    // Every line as a string of its own, a copy: for tests and small lists. Code that walks a large
    // list uses LineCount and LineView.
    std::vector<std::string> Lines() const;

    // The saved form, every line followed by CR LF, handed to sink in order and in pieces. A run
    // of lines that the list holds already in that form is one piece, so a large file is never
    // built whole beside the list.
    void VisitSavedPieces(const std::function<void(std::string_view)>& sink) const;

    bool operator==(const LineList& other) const;

  private:
    void CheckIndex(int index) const;
    std::size_t StartOf(std::size_t index) const;
    void PushStart(std::size_t offset);
    std::string_view BlockLine(std::size_t index) const;
    void PushLine(std::string_view text);
    void Fold();

    // The one storage, explained in LineList.cpp.
    std::string block_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::size_t> wraps_;
    std::map<int, std::string> replaced_;
};
