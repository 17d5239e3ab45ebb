#pragma once
// What the installation lookup shows: the file list with a mark per file, the status line and the
// Patch button. The window implements it; a console program or a test can implement it as well.

#include <string>

// Image indexes of the file list.
enum FileImage : int { ImageBlank = 0, ImageMissing = 1, ImageFound = 2 };

class InstallView {
  public:
    virtual ~InstallView() = default;

    virtual void SetStatus(const std::string& text) = 0;
    virtual void MatchListColor() = 0;
    virtual void AddFileEntry(const std::string& caption, int image) = 0;
    virtual int FileEntryCount() const = 0;
    virtual int FileEntryImage(int index) const = 0;
    virtual void SetPatchEnabled(bool enabled) = 0;
    // Handles every pending message without waiting for new ones.
    virtual void PumpMessages() = 0;
};
