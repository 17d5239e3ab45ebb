#pragma once
// An ordered list of 8-bit text lines, indexed from 0, owning copies of its lines.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class LineList {
  public:
    LineList() = default;
    explicit LineList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

    int LineCount() const;
    // These four raise EStringListError for an index outside 0 .. LineCount() - 1.
    std::string LineAt(int index) const;
    // The line without a copy, valid until the list next changes.
    std::string_view LineView(int index) const;
    void SetLine(int index, const std::string& text);
    void DeleteLine(int index);
    void ClearLines();
    void AppendLines(const LineList& other);
    void AppendLine(std::string text);

    // Every line as a string of its own. A list read from a file makes these only when first asked,
    // so code that walks a large file's lines uses LineCount and LineView instead.
    const std::vector<std::string>& Lines() const;
    std::vector<std::string>& MutableLines();

    friend bool operator==(const LineList& a, const LineList& b);

  private:
    // The readers hand over their bytes instead of copying them; the writers take the saved
    // content in pieces.
    friend LineList ParseLines(std::string_view bytes);
    friend void LoadLines(LineList& list, const std::string& path);
    friend std::string FormatLines(const LineList& lines);
    friend void SaveLines(const LineList& list, const std::string& path);

    void CheckIndex(int index) const;
    // Takes the bytes as the list's whole content and splits them by the load rules.
    void AdoptBytes(std::string bytes);
    std::string_view PackedLine(std::size_t index) const;
    // The saved content, every line followed by CR LF, handed to sink in order and in pieces. A
    // run of read lines that already end in CR LF is one piece, straight from the block.
    void SavedPieces(const std::function<void(std::string_view)>& sink) const;
    // From one block to one string per line; the block is freed.
    void Unpack() const;

    // A file of 100 MB held as one string per line costs twice its size again in string headers
    // and heap blocks. So a read list keeps the bytes as read, cut at the first NUL, with the
    // offset where each line starts; a line ends at the break before the next start. The few lines
    // replaced since (the patch changes one) are held beside the block.
    static constexpr std::size_t MostReplacedWhilePacked = 16;
    mutable bool packed_ = false;
    mutable std::string bytes_;
    mutable std::vector<std::uint32_t> starts_;
    mutable std::vector<std::pair<int, std::string>> replaced_;
    mutable std::vector<std::string> lines_;
};
